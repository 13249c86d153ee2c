// Shared pieces of the definition dialogues (see defdialog.h).
#include "app/defdialog.h"

#include <algorithm>
#include <array>
#include <cctype>

#include "app/appcommon.h"
#include "app/definitions.h"
#include "app/mxtdef.h"
#include "app/resins.h"
#include "app/tables.h"
#include "cmdinput/cmdinput.h"
#include "services/pemrud.h"
#include "services/teluma.h"
#include "store/bruvik.h"
#include "store/ludra.h"
#include "store/names.h"

namespace app {

namespace {

constexpr int kMaxAlternatives = 40;

// Gives look-up and creation the same blank-padded key of kKeyNameLength characters, so a name
// stored by CreateDefinition is found again by FindDefinition.
std::string fixed_name(std::string_view name) {
  std::string s(kKeyNameLength, ' ');
  svc::fill_fixed(s, name);
  return s;
}

// Key names the program itself looks up: a definition of the user's under one of them would be
// taken for the setting, the diagram data, the results file, the body data or the user title.
constexpr std::array<std::string_view, 13> kFixedKeyNames = {
    "SMOOTHNG", "AVERAGNG", "SEASTDUR", "TIMRANGE", "REMEADRI", "RAINPARA", "PLOTSTEP",
    "PLOTELEM", "PLOTSCAL", "DUVFILE",  "DUVPRFIX", "BODYCHAR", "TEXT6"};

bool is_fixed_key_name(std::string_view name) {
  return std::any_of(kFixedKeyNames.begin(), kFixedKeyNames.end(),
                     [&](std::string_view k) { return SameName(k, name); });
}

}  // namespace

// Both names are trimmed before their lengths are compared, so a padded "text6   " equals "TEXT6".
// The cast to unsigned char is needed because toupper is undefined for negative character values.
bool SameName(std::string_view a, std::string_view b) {
  a = trimmed(a);
  b = trimmed(b);
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return std::toupper(static_cast<unsigned char>(x)) ==
                  std::toupper(static_cast<unsigned char>(y));
         });
}

bool DefinitionEntry::exists() const { return entry != store::NULPTR(); }

// When the name is not stored, type stays 0 and pointer stays NULPTR, so callers test exists()
// before using either.
DefinitionEntry FindDefinition(std::string_view name) {
  DefinitionEntry e{store::NULPTR(), 0, store::NULPTR()};
  std::int32_t second = 0;
  store::GPENAM(fixed_name(name), kKeyNameLength, e.entry, second);
  if (e.exists()) store::GNAMP(e.entry, e.type, e.pointer);
  return e;
}

// Works in three steps: name entry, instance, then the link between them. The entry comes first
// because a failed instance can then be undone by deleting one name.
void CreateDefinition(const Definition& d) {
  std::int32_t entry = store::NULPTR(), second = 0;
  int status = 0;
  store::NEWNAM(fixed_name(d.key), kKeyNameLength, entry, second, status);
  // A positive status is negated before the check and a negative one passed as it is: 3 and -3
  // both arrive as -3.
  if (entry == store::NULPTR()) store::STACHK(status < 0 ? status : -status, "MXTDEF");
  std::int32_t pointer = store::NULPTR();
  NEWRES(0, d.key, d.text, d.type, static_cast<int>(d.idata.size()),
         static_cast<int>(d.pdata.size()), static_cast<int>(d.rdata.size()), d.idata, d.pdata,
         d.rdata, pointer, status);
  if (status != 0) {
    // The instance could not be made: the name entry must not stay without it.
    store::DELNAM(entry);
    store::STACHK(-status, "NEWRES");
    return;
  }
  // Only this step ties the name to its data; FindDefinition reads the type and pointer back from
  // here.
  store::PNAMP(entry, d.type, pointer);
}

// E carries its own copies of type and pointer, so the instance can still be deleted after the
// name entry that held them is gone.
void DeleteDefinition(const DefinitionEntry& e) {
  store::DELNAM(e.entry);
  if (e.pointer != store::NULPTR()) DELRES(e.type, e.pointer);
}

// Deletion comes first, so the new definition may take the same key name. OLD refers to nothing
// stored afterwards; look the name up again for the new entry.
void ReplaceDefinition(const DefinitionEntry& old, const Definition& d) {
  DeleteDefinition(old);
  CreateDefinition(d);
}

void RefuseAnswer(std::initializer_list<std::string_view> lines) {
  for (std::string_view line : lines) svc::MSGPUT(line);
  svc::MSGUSE(2);
  cmd::NEWTRY(1);
}

void RefuseWithMessage(int number, std::string_view text) {
  MXPMSG(number);
  if (!text.empty()) svc::MSGTXT(text);
  svc::MSGUSE(2);
  cmd::NEWTRY(1);
}

void MissingInstance(std::initializer_list<std::string_view> lines, std::string_view routine) {
  for (std::string_view line : lines) svc::MSGPUT(line);
  // MSGSYS must not come back, since this function is declared noreturn.
  svc::MSGSYS(routine);
}

std::string PromptText(int number) {
  std::string text;
  GETPRO(number, text);
  return std::string(trimmed(text));
}

// ANSWER counts only when the result is true; after an interrupt the caller must not use it.
bool AskAlternative(int& answer, int deflt, std::string_view prompt,
                    std::span<const std::string> list) {
  cmd::SETNXF();
  answer = deflt;
  cmd::NXTALT(answer, deflt, prompt, list);
  return !cmd::CHKBRK();
}

// An override of 0 or more replaces the set's own default, and 0 itself is a valid one; -1 keeps
// the default from ALTSET. Only the first COUNT entries of the list are passed on.
bool AskSet(int& answer, int set, int deflt_override) {
  int deflt = 0, count = 0;
  std::string prompt;
  std::vector<std::string> list;
  ALTSET(set, kMaxAlternatives, deflt, prompt, list, count);
  if (deflt_override >= 0) deflt = deflt_override;
  return AskAlternative(answer, deflt, trimmed(prompt),
                        std::span<const std::string>(list).first(static_cast<std::size_t>(count)));
}

// CLRNXF withdraws the default for this one read. SETNXF follows the read at once, before the
// interrupt test, so the next question starts with defaults offered whichever way this one ends.
bool AskReal(float& value, float deflt, bool offer, std::string_view prompt) {
  if (offer) {
    cmd::SETNXF();
  } else {
    cmd::CLRNXF();
  }
  cmd::NXTREA(value, deflt, prompt);
  cmd::SETNXF();
  return !cmd::CHKBRK();
}

bool AskInteger(std::int32_t& value, std::string_view prompt) {
  cmd::CLRNXF();
  // The 0 is only an argument the call needs; with the flag cleared it is not offered as an
  // answer.
  cmd::NXTINT(value, 0, prompt);
  cmd::SETNXF();
  return !cmd::CHKBRK();
}

// The answer is read into a local buffer, so TEXT keeps its old value when the command is given
// up.
bool AskText(std::string& text, int width, std::string_view deflt, std::string_view prompt) {
  cmd::SETNXF();
  std::string answer(static_cast<std::size_t>(width), ' ');
  int length = 0;
  cmd::NXTTXT(answer, length, trimmed(deflt), prompt);
  if (cmd::CHKBRK()) return false;
  text = std::string(trimmed(answer));
  return true;
}

// ALWTXT must precede the question, as it lets a text through as answer 0. Answer 1 is the END
// alternative and gives false, just as an interrupt does; the typed text is then fetched with
// GETATX.
bool AskName(int set, std::string& name) {
  cmd::ALWTXT();
  int answer = 1;
  if (!AskSet(answer, set) || answer != 0) return false;
  std::string typed(kKeyNameLength, ' ');
  int length = 0;
  cmd::GETATX(typed, length);
  name = std::string(trimmed(typed));
  return true;
}

// On refusal the message has been issued and the answer discarded already, so the caller only has
// to ask again.
bool AcceptName(std::string_view name) {
  int code = 0;
  KEYTST(fixed_name(name), code);
  if (code == 0 && !trimmed(name).empty() && !is_fixed_key_name(name)) return true;
  RefuseWithMessage(-51, fixed_name(name));
  return false;
}

}  // namespace app
