// WIKORA: the registry of routines by name, in registration order, and the shell-command runner.
//
// Rules that always hold:
// 1. Entries are never removed; a name found by lookup is updated in place, so the table never
//    holds two entries that the lookup cannot tell apart.
// 2. The version counter counts the successful REGVRS calls; it is the next key's number.
#include "services/wikora.h"

#include <algorithm>
#include <vector>

#include "platform/process.h"
#include "services/pemrud.h"
#include "services/teluma.h"

namespace svc {

namespace {

// Keeps one run-wide table from names to routine pointers and calls routines through it; shell
// commands are run apart from that table. Registering, finding and calling by name strip trailing
// blanks and then search with find_entry. A call goes through only when the stored pointer has the
// signature the caller asks for. Its outcome lands in one shared call status, which CALSTA reads
// or sets, so read it before the next call by name. GETVRS builds on CALVRS and hands back one of
// its six texts.
struct RegistryEntry {
  std::string name;
  CallType type;
  Routine routine;
};

struct RegistryState {
  std::vector<RegistryEntry> entries;
  int version_count = 0;
  int call_status = 0;
};

// Built on first use, so a registration made during static initialization still finds a
// constructed table.
RegistryState& state() {
  static RegistryState s;
  return s;
}

// Names compare on their first 95 characters.
constexpr std::size_t kCompareLength = 95;

std::string trimmed(std::string_view name) { return std::string(name.substr(0, static_cast<std::size_t>(LENTXT(name)))); }

// Returns the first match in registration order. For a ByRef entry "Plot" the name "PLOT" matches,
// for a CText entry it does not. The pointer leads into the vector, and a later push_back may move
// the entries, so use it before anything is registered.
RegistryEntry* find_entry(std::string_view name) {
  for (auto& e : state().entries) {
    if (e.name == name) return &e;
    if (e.type == CallType::ByRef &&
        StrEqNoCase(std::string_view(e.name).substr(0, std::min(e.name.size(), kCompareLength)),
                    name.substr(0, std::min(name.size(), kCompareLength))))
      return &e;
  }
  return nullptr;
}

// Calls the routine under NAME when it has the alternative T; sets the call status.
template <typename T, typename Call>
void call_as(std::string_view name, Call&& call) {
  RegistryEntry* e = find_entry(trimmed(name));
  // get_if gives null when the entry holds another signature, so a wrong kind ends like an unknown
  // name: status 1 and no call.
  const T* r = e ? std::get_if<T>(&e->routine) : nullptr;
  if (!r || !*r) {
    state().call_status = 1;
    return;
  }
  // The callers' lambdas take the pointer and the type by value, so the routine may register
  // others while it runs. Setting the status after the return overrides what nested calls by name
  // left there.
  call(*r, e->type);
  state().call_status = 0;
}

// The text argument as the calling type wants it: the caller's field itself, or for a CText
// routine a trimmed copy that is written back blank-padded afterwards.
template <typename Invoke>
void with_text(CallType type, std::string& text, Invoke&& invoke) {
  if (type == CallType::ByRef) {
    invoke(text);
    return;
  }
  // The routine may change the copy's length. From a field of 6 holding "AB" and blanks it gets
  // "AB"; if it returns "ABCDEFGH", the field receives "ABCDEF".
  std::string copy = trimmed(text);
  invoke(copy);
  fill_fixed(text, copy);
}

}  // namespace

void RegisterRoutine(Routine routine, std::string_view name, CallType type, int& status) {
  std::string n = trimmed(name);
  if (n.empty()) {
    status = 1;
    return;
  }
  if (RegistryEntry* e = find_entry(n)) {
    // An update keeps the entry's place and its stored spelling; only routine and type change.
    e->routine = routine;
    e->type = type;
  } else {
    state().entries.push_back({n, type, routine});
  }
  status = 0;
}

void REGRTN(Routine routine, std::string_view name, int& status) {
  RegisterRoutine(routine, name, CallType::ByRef, status);
}

void REGVRS(VersionRoutine routine) {
  int status = 0;
  REGRTN(routine, "VERSION_" + std::to_string(state().version_count), status);
  // Counting only after success leaves no gap in the numbers: at count 2 the key is VERSION_2,
  // then the count becomes 3.
  if (status == 0) ++state().version_count;
}

void FNDRTN(std::string_view name, std::optional<Routine>& routine, int& status) {
  RegistryEntry* e = find_entry(trimmed(name));
  if (!e) {
    routine.reset();
    status = 1;
    return;
  }
  routine = e->routine;
  status = 0;
}

void NAMRTN(const Routine& routine, std::string& text, int& status) {
  for (const auto& e : state().entries) {
    // Variants are equal only with the same alternative and the same pointer. A routine registered
    // under several names reports the earliest entry.
    if (e.routine != routine) continue;
    // A field that is too short still receives the cut name along with status -4.
    if (!text.empty() && e.name.size() > text.size()) {
      fill_fixed(text, e.name);
      status = -4;
      return;
    }
    fill_fixed(text, e.name);
    status = 0;
    return;
  }
  fill_fixed(text, "");
  status = 1;
}

int CallTypeOf(std::string_view name) {
  RegistryEntry* e = find_entry(trimmed(name));
  return e ? static_cast<int>(e->type) : 0;
}

int call_type_of_routine(const Routine& routine) {
  for (const auto& e : state().entries)
    if (e.routine == routine) return static_cast<int>(e.type);
  return 0;
}

std::vector<std::optional<std::string>> c_texts_of(std::span<const std::string> fixed) {
  std::vector<std::optional<std::string>> texts;
  texts.reserve(fixed.size());
  for (const std::string& f : fixed) {
    std::string t = trimmed(f);
    if (t.empty()) texts.emplace_back();
    else texts.emplace_back(std::move(t));
  }
  return texts;
}

void fixed_texts_of(std::span<const std::optional<std::string>> texts, std::span<std::string> fixed) {
  for (std::size_t i = 0; i < std::min(texts.size(), fixed.size()); ++i)
    fill_fixed(fixed[i], texts[i].value_or(""));
}

void CALVRS(std::string_view key, std::string& name, std::string& title, std::string& version,
            std::string& update, std::string& fifth, std::string& date) {
  call_as<VersionRoutine>(key, [&](VersionRoutine r, CallType) { r(name, title, version, update, fifth, date); });
  if (state().call_status != 0)
    for (std::string* t : {&name, &title, &version, &update, &fifth, &date}) fill_fixed(*t, "");
}

void GETVRS(std::string_view key, std::string_view what, std::string& value) {
  // These widths cap a text before VALUE's own length applies: a fifth text is cut at 100
  // characters even when VALUE is longer.
  std::string name(20, ' '), title(255, ' '), version(20, ' '), update(20, ' '), fifth(100, ' '), date(20, ' ');
  CALVRS(key, name, title, version, update, fifth, date);
  // The letter is taken as given: only the upper-case letters name a text.
  switch (what.empty() ? ' ' : what[0]) {
    case 'P': fill_fixed(value, name); break;
    case 'S': fill_fixed(value, title); break;
    case 'V': fill_fixed(value, version); break;
    case 'I': fill_fixed(value, update); break;
    case 'R': fill_fixed(value, fifth); break;
    case 'D': fill_fixed(value, date); break;
    default: fill_fixed(value, "Error in GETVRS"); break;
  }
}

void CALSTA(int option, int& value) {
  if (option == 1) value = state().call_status;
  if (option == 2) state().call_status = value;
}

void CALNM0(std::string_view name) {
  call_as<Routine0>(name, [](Routine0 r, CallType) { r(); });
}

void CALNMT(std::string_view name, std::string& text) {
  call_as<RoutineText>(name, [&](RoutineText r, CallType t) { with_text(t, text, [&](std::string& s) { r(s); }); });
}

// Only TEXT follows the calling type; A reaches the routine as the caller's own string, even for
// CText.
void CALNM3(std::string_view name, std::string& text, std::string& a) {
  call_as<RoutineText1>(name, [&](RoutineText1 r, CallType t) { with_text(t, text, [&](std::string& s) { r(s, a); }); });
}

void CALNM4(std::string_view name, std::string& text, std::string& a, std::string& b) {
  call_as<RoutineText2>(name,
                        [&](RoutineText2 r, CallType t) { with_text(t, text, [&](std::string& s) { r(s, a, b); }); });
}

std::optional<std::string> GetVrsText(std::string_view key, std::string_view what) {
  // Testing the key first tells an unknown key from a blank text: a registered version routine
  // without a title gives an empty string for "S", not none.
  if (key.empty() || what.empty() || !find_entry(trimmed(key))) return std::nullopt;
  std::string value(255, ' ');
  GETVRS(key, what, value);
  return trimmed(value);
}

int RunCommand(std::string_view command, bool no_wait) {
  std::string text = trimmed(command);
  if (text.size() > kMaxCommandLength) {
    // A cut command would be another command: refuse it whole.
    MSGPUT("Command longer than $$$ characters not run:");
    MSGINT(static_cast<std::int64_t>(kMaxCommandLength));
    MSGPUT(std::string_view(text).substr(0, 72));
    MSGUSE(2);
    return -1;
  }
  plat::SpawnResult r = plat::run_shell(text, !no_wait);
  // Only the start is judged here: a command that runs and then fails still returns 0.
  if (!r.started) {
    MSGPUT("Cannot start the command interpreter /bin/sh:");
    MSGPUT(plat::error_text(r.error));
    MSGUSE(2);
    return -1;
  }
  return 0;
}

void SYSCMD(std::string_view command) { (void)RunCommand(command, false); }

void FillVersion(const VersionTexts& texts, std::string& name, std::string& title,
                 std::string& version, std::string& update, std::string& fifth, std::string& date) {
  fill_fixed(name, texts.name);
  fill_fixed(title, texts.title);
  fill_fixed(version, texts.version);
  fill_fixed(update, texts.update);
  fill_fixed(fifth, texts.fifth);
  fill_fixed(date, texts.date);
}

void WIKVRS(std::string& name, std::string& title, std::string& version, std::string& update,
            std::string& fifth, std::string& date) {
  FillVersion({"WIKORA", "", "1.3-03", "", "", "10-FEB-2004"},
              name, title, version, update, fifth, date);
}

// The version count returns to 0 as well, so the next REGVRS takes VERSION_0 again.
void wikora_reset_for_tests() { state() = RegistryState{}; }

}  // namespace svc
