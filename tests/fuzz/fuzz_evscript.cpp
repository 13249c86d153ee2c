// Event scripts: any bytes are either refused with a line inside the text or give events that
// all lie in their ranges, the same each time they are read.
#include "fuzz_support.h"

#include <algorithm>
#include <cstdlib>

#include "devices/screen/evscript.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzz::init_harness();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  dev::EventScript a, b;
  dev::ScriptFault fa, fb;
  const bool ok = a.parse(text, "f.evs", fa);
  if (ok != b.parse(text, "f.evs", fb)) std::abort();
  if (!ok) {
    const auto lines = std::count(text.begin(), text.end(), '\n') + 1;
    if (fa.line < 1 || fa.line > lines || fa.message.empty() || fa.text() != fb.text()) std::abort();
    if (!a.events().empty() || a.next().kind != dev::EventKind::close) std::abort();
    return 0;
  }
  if (a.events() != b.events() || a.events().size() > size) std::abort();
  for (const dev::ScriptEvent& e : a.events()) {
    const bool window_ok = e.kind == dev::EventKind::answer ? e.window == 0 : e.window >= 1 && e.window <= 30;
    if (!window_ok || !(e.x >= 0 && e.x <= 1) || !(e.y >= 0 && e.y <= 1)) std::abort();
  }
  while (!a.spent()) (void)a.next();
  const dev::ScriptEvent end = a.next();
  if (end.kind != dev::EventKind::close || end.window < 1 || end.window > 30) std::abort();
  return 0;
}
