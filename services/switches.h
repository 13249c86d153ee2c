// Command-line switches: the table of 34 known switches, the parser run once at start-up
// (ParseArgs, with the optional argument file), and the lookups any module makes afterwards
// (ArgText/ArgInt... for whole texts; SWTCHR/SWTINT... for blank-padded fixed texts).
// The parser writes its problems to standard output as "Cmd.Line: " lines.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace svc {

// Statuses of the lookups.
inline constexpr int kSwtOk = 0;
inline constexpr int kSwtNotGiven = 1;     // not given, or given without a text
inline constexpr int kSwtAmbiguous = 2;
inline constexpr int kSwtWrongKind = -1;   // the text is not a number of the asked kind
inline constexpr int kSwtTooLong = -4;     // SWTCHR: the text is longer than VALUE
inline constexpr int kSwtNoMemory = -99;

// Value kinds of the switch table.
enum class SwitchKind { Flag = 1, Keyword = 2, File = 3, Text = 4, Integer = 5, Real = 6 };

inline constexpr int kMaxSwitches = 100;
// Entries of the store kept for the switches the program stores itself (StoreArg): the user's
// switches and the argument file fill at most kMaxSwitches - kProgramSwitches of them.
inline constexpr int kProgramSwitches = 2;

// Parses ARGS (ARGS[0] the executable, then the user's texts) and then the argument file named
// by /ARGFILE, reading its sections named like PROGRAM or "TALVO". Returns the number of errors.
[[nodiscard]] int ParseArgs(std::string_view program, std::span<const std::string> args);

// 1 when the switch was given (also negated or without a value), else 0.
[[nodiscard]] int ArgGiven(std::string_view name);
// The text value; none with status 1 when not given or without a text, 2 ambiguous name.
[[nodiscard]] std::optional<std::string> ArgText(std::string_view name, int& status);
// The integer of an integer switch, else the text read as an integer (status -1 when not one).
[[nodiscard]] std::int32_t ArgInt(std::string_view name, int& status);
// The integer of an integer switch, the real of a real switch, else the text read as a number.
[[nodiscard]] double ArgReal(std::string_view name, int& status);
[[nodiscard]] float ArgFloat(std::string_view name, int& status);
// True when NAME is a keyword switch given with a value that is none of its words (kept as
// typed; the callers then take a word of their own and say which).
[[nodiscard]] bool ArgIsNoKeyword(std::string_view name);
// Stores (or replaces) NAME as an integer switch without text; the slot, or -2 when full.
int StoreArg(std::string_view name, std::int32_t value);
// The whole command text (a blank before each argument).
[[nodiscard]] std::string ArgLine();
// Writes every stored switch to standard output ("     /NAME = value"); returns the count.
int ListArgs();
// The slot of a given switch (exact name, else a unique abbreviation); -1 ambiguous, -2 none.
[[nodiscard]] int FindGivenArg(std::string_view name);

// Fixed-text forms. NAME is used without trailing blanks. VALUE's size is its declared length
// (an empty VALUE takes the whole text); it is all blanks when there is no text, and status -4
// when the text is longer than VALUE (VALUE then holds its first characters).
void SWTCHR(std::string_view name, std::string& value, int& status);
void SWTINT(std::string_view name, std::int32_t& ivalue, int& status);
void SWTREA(std::string_view name, float& rvalue, int& status);
void SWTRE2(std::string_view name, double& dvalue, int& status);
// The command text, blank-padded to TEXT's size (empty TEXT: the whole text).
void SWTLIN(std::string& text);
int SWTLST();

// Empties the store and resets the listing level, replace flag and positional count (tests).
void switches_reset_for_tests();

}  // namespace svc
