// WIKORA, the version registry and call by name: one run-wide table of routines by name.
// Version routines are registered as "VERSION_0", "VERSION_1", ... (REGVRS); other routines by
// their own name (REGRTN) and called by name (CALNM0/CALNMT/CALNM3/CALNM4); SYSCMD runs a shell
// command and waits for it. Routines of 2 to 9 address arguments are called through the
// trampolines (call_routine); c_texts_of/fixed_texts_of convert arrays of fixed texts.
#pragma once

#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

namespace svc {

// A version routine fills six texts: name, title, version, implementation update, fifth text
// and date. Each output's size() is the caller's length: the routine cuts or blank-pads its
// value to it (svc::fill_fixed) and leaves blank what it does not report.
using VersionRoutine = void (*)(std::string& name, std::string& title, std::string& version,
                                std::string& update, std::string& fifth, std::string& date);
// The six texts a version routine reports, in the order of its outputs.
struct VersionTexts {
  std::string_view name, title, version, update, fifth, date;
};
// Fills the six outputs of a version routine from TEXTS, each as fill_fixed does.
void FillVersion(const VersionTexts& texts, std::string& name, std::string& title,
                 std::string& version, std::string& update, std::string& fifth, std::string& date);

// Routines called by name, with none to three arguments. The text argument is the caller's
// fixed text (size() its length); the one or two arguments after it are texts as well.
using Routine0 = void (*)();
using RoutineText = void (*)(std::string& text);
using RoutineText1 = void (*)(std::string& text, std::string& a);
using RoutineText2 = void (*)(std::string& text, std::string& a, std::string& b);
// Routines of 2 to 9 arguments, each passed as an address, called by call_routine.
namespace detail {
template <std::size_t>
using Address = void*;
template <typename Indices>
struct AddressRoutineOf;
template <std::size_t... I>
struct AddressRoutineOf<std::index_sequence<I...>> {
  using type = void (*)(Address<I>...);
};
}  // namespace detail
template <std::size_t N>
using AddressRoutine = typename detail::AddressRoutineOf<std::make_index_sequence<N>>::type;

using Routine = std::variant<VersionRoutine, Routine0, RoutineText, RoutineText1, RoutineText2,
                             AddressRoutine<2>, AddressRoutine<3>, AddressRoutine<4>,
                             AddressRoutine<5>, AddressRoutine<6>, AddressRoutine<7>,
                             AddressRoutine<8>, AddressRoutine<9>>;

// Calling types. ByRef routines take the caller's fixed text and are found with letter case
// ignored (every registration of the program); CText routines take a trimmed copy of the text,
// written back blank-padded after the call, and are found by the exact name only.
enum class CallType { ByRef = 1, CText = 2 };

// Registers a version routine under "VERSION_" and the next number.
void REGVRS(VersionRoutine routine);
// Registers ROUTINE under NAME (calling type ByRef); an existing name gets the new routine.
// STATUS 0 done, 1 empty name.
void REGRTN(Routine routine, std::string_view name, int& status);
// The same with a chosen calling type.
void RegisterRoutine(Routine routine, std::string_view name, CallType type, int& status);
// The routine under NAME; STATUS 0 found, 1 not found.
void FNDRTN(std::string_view name, std::optional<Routine>& routine, int& status);
// The name under which ROUTINE is registered, into TEXT (fill_fixed); STATUS 0, 1 not
// registered, -4 TEXT too short (TEXT non-empty and shorter than the name).
void NAMRTN(const Routine& routine, std::string& text, int& status);
// The calling type of a name (0 when unknown).
[[nodiscard]] int CallTypeOf(std::string_view name);
// The calling type under which ROUTINE is registered first (0 when it is not registered).
[[nodiscard]] int call_type_of_routine(const Routine& routine);

// The trampolines: call ROUTINE with the 2 to 9 addresses ARGS. 0 when called, 1 when ROUTINE
// is not a routine of that many arguments (or none).
template <typename... A>
  requires(sizeof...(A) >= 2 && sizeof...(A) <= 9)
[[nodiscard]] int call_routine(const Routine& routine, A*... args) {
  const auto* r = std::get_if<AddressRoutine<sizeof...(A)>>(&routine);
  if (r == nullptr || *r == nullptr) return 1;
  (*r)(static_cast<void*>(args)...);
  return 0;
}

// An array of fixed-length texts as C texts: each without its trailing blanks, an all-blank
// text none.
[[nodiscard]] std::vector<std::optional<std::string>> c_texts_of(std::span<const std::string> fixed);
// And back: each of the first min(sizes) entries of FIXED receives its C text blank-padded (or
// cut) to its own length; none gives blanks.
void fixed_texts_of(std::span<const std::optional<std::string>> texts, std::span<std::string> fixed);

// Calls the version routine under KEY with the six outputs; unknown KEY: all blanked, call
// status 1; else 0.
void CALVRS(std::string_view key, std::string& name, std::string& title, std::string& version,
            std::string& update, std::string& fifth, std::string& date);
// One text of a version routine by the first letter of WHAT ("P" name, "S" title, "V" version,
// "I" update, "R" fifth, "D" date); another letter gives "Error in GETVRS".
void GETVRS(std::string_view key, std::string_view what, std::string& value);
// OPTION 1: VALUE = the call status; OPTION 2: the call status = VALUE.
void CALSTA(int option, int& value);

// Calls by name: the call status becomes 0 when called, 1 for an unknown name or a routine of
// another kind.
void CALNM0(std::string_view name);
void CALNMT(std::string_view name, std::string& text);
void CALNM3(std::string_view name, std::string& text, std::string& a);
void CALNM4(std::string_view name, std::string& text, std::string& a, std::string& b);

// The GETVRS text (trailing blanks removed); none when KEY is empty or not registered.
[[nodiscard]] std::optional<std::string> GetVrsText(std::string_view key, std::string_view what);

// Longest command SYSCMD/RunCommand accept (characters, after trailing blanks are removed).
inline constexpr std::size_t kMaxCommandLength = 512;
// Runs COMMAND through "/bin/sh -c" and, unless no_wait, waits for it. A command longer than
// kMaxCommandLength is refused and a process that cannot be started is reported, both with
// severity 2 through the message module. Returns 0 when started, else -1.
int RunCommand(std::string_view command, bool no_wait);
// RunCommand without trailing blanks, waiting.
void SYSCMD(std::string_view command);

// The version routine of this module.
void WIKVRS(std::string& name, std::string& title, std::string& version, std::string& update,
            std::string& fifth, std::string& date);

// Empties the registry and resets the counters (tests).
void wikora_reset_for_tests();

}  // namespace svc
