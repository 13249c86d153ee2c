// Storing of transfer and coherence functions (see savres.h).
#include "reports/savres.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <string>

#include "reports/apphooks.h"
#include "services/pemrud.h"
#include "store/bruvik.h"
#include "store/ludra.h"
#include "store/names.h"

namespace rep {

namespace {

// Thins the computed lines to at most 60 rows, builds one instance in the shared work arrays and
// files it under a name. IDATA, PDATA and RDATA are filled first and then passed to app::NEWRES,
// so what they held before is overwritten. The name is entered before the instance exists and is
// tied to it by PNAMP at the end.
constexpr int kNameLength = 8;
constexpr int kTextLength = 72;
constexpr int kIntegers = 6;
constexpr int kReals = 4;     // second part, and reals per row
constexpr float kPi = 3.1415927F;

std::string fixed(std::string_view text, int width) {
  std::string s(static_cast<std::size_t>(width), ' ');
  svc::fill_fixed(s, text);
  return s;
}

}  // namespace

void SAVRES(int mode, std::string_view name, std::string_view text, int r0, int kind,
            std::span<const float> a, std::span<const float> b, std::span<const float> freq) {
  // R0 is held to the shortest array that will be read. B counts only for kind 1, so it may be
  // empty for a coherence function.
  const int available = static_cast<int>(std::min({a.size(), freq.size(), kind == 1 ? b.size() : a.size()}));
  const int lines = std::clamp(r0, 0, available);
  const int rows = std::min(lines, kMaxStoredLines);
  const int q = lines / kMaxStoredLines;
  std::span<std::int32_t> idata = IDATA();
  std::span<float> pdata = PDATA();
  std::span<float> rdata = RDATA();
  const std::array<std::int32_t, kIntegers> ints = {0, 1, 0, 4, 1, kind == 1 ? 6 : 7};
  std::copy(ints.begin(), ints.end(), idata.begin());
  pdata[0] = 1.0F;
  pdata[1] = 0.0F;
  pdata[2] = 0.0F;
  pdata[3] = static_cast<float>(rows);
  for (int i = 1; i <= rows; ++i) {
    const int j = lines <= kMaxStoredLines
                      ? i
                      : static_cast<int>(std::lround((i - 1.0) * q + 1.0));
    const std::size_t at = static_cast<std::size_t>(j - 1);
    float* row = &rdata[static_cast<std::size_t>(kReals * (i - 1))];
    row[0] = 0.0F;
    row[1] = freq[at] * 2.0F * kPi;
    row[2] = a[at];
    row[3] = kind == 1 ? b[at] : 0.0F;
  }
  const std::string key = fixed(name, kNameLength);
  std::int32_t entry = store::NULPTR(), second = 0;
  if (mode == 2) {
    store::GPENAM(key, kNameLength, entry, second);
    if (entry != store::NULPTR()) {
      // Type and pointer are read before DELNAM removes the entry that holds them.
      std::int32_t type = 0, pointer = store::NULPTR();
      store::GNAMP(entry, type, pointer);
      store::DELNAM(entry);
      if (pointer != store::NULPTR()) app::DELRES(type, pointer);
    }
  }
  int status = 0;
  store::NEWNAM(key, kNameLength, entry, second, status);
  if (entry == store::NULPTR()) store::STACHK(status < 0 ? status : -status, "SAVRES");
  std::int32_t pointer = store::NULPTR();
  app::NEWRES(0, name.substr(0, std::min<std::size_t>(name.size(), kNameLength)),
              fixed(text, kTextLength), kResponseVariableType, kIntegers, kReals, kReals * rows,
              idata, pdata, rdata, pointer, status);
  // The new name is removed again, or it would stay behind without an instance.
  if (status != 0) {
    store::DELNAM(entry);
    store::STACHK(-status, "NEWRES");
    return;
  }
  store::PNAMP(entry, kResponseVariableType, pointer);
}

}  // namespace rep
