// GRENOT utility values and small routines: named values, the program identification, the
// installation's identification store, the host identification, memory-size settings, the
// batch test, the status-list tool, date and time texts, and small text/number helpers.
// Fixed texts follow the conventions of pemrud.h (input string_view, output size = length).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace svc {

inline constexpr int kMaxNamedValues = 100;
inline constexpr int kNamedValueLength = 90;

// OPERATION "PUT" stores VALUE under KEY (exact case, blank-padded compare; at most 100 keys,
// a new key beyond that is dropped); "GET" blanks VALUE and copies the stored value into it.
void NAMVAL(std::string_view operation, std::string_view key, std::string& value);
// An operation beginning with "P"/"p" stores IDENT unless blank; any other returns the stored
// identification (20 characters) into IDENT.
void PUTIDN(std::string_view operation, std::string& ident);
// Reads the identification store: OPERATION "GET" (fields of the KEY line and its continuation
// lines), "GET-TAIL" (the text after "KEY:"), "IDENTS" (first words of lines beginning KEY).
// LINES(1..MAXLIN) are blanked first (LINES grows to MAXLIN; each line keeps its size, an empty
// one takes its value as is); COUNT = the lines given.
void GETIDS(std::string_view operation, std::string_view key, std::vector<std::string>& lines,
            int maxlin, int& count);
// Fills the identification store (lines of 70 characters "KEY value" or "KEY: value").
void SetIdentStore(std::vector<std::string> lines);
// The host identification, computed at the first call: installation text (installation value,
// a blank and the computer name), processor text, operating-system text, adapter number and
// the upper-case flag.
void GETINS(std::string& installation, std::string& processor, std::string& system,
            std::int32_t& adapter, std::int32_t& upper);
// The memory size in bytes configured for NAME; 0 when none. Read from the INI file
// "talvo.ini", section "Memory", keys "<computer>.<program>.<name>", "<computer>.<program>",
// "<program>.<name>", "<program>" (the first present wins; letter case ignored).
void GETMSZ(std::string_view name, std::int64_t& size);
// 1 when the switch RUN-MODE reads "BATCH" (letter case ignored), else 0; asked once per run.
[[nodiscard]] int ISBTCH();
// Starts the status-list tool of the suite without waiting; STATUS 0 started, 1 not found.
void STALST(int& status);

// Dates: CCYYMMDD, DD-MON-CCYY, YYMMDD and DD-MON-YY.
void DATTIM(std::string& text);   // today as CCYYMMDD
void DATTXT(std::string& text);   // today as DD-MON-CCYY
void TIMTXT(std::string& text);   // the time of day as hh:mm:ss
// Converts between the date forms by the length of DATE_IN and the size of DATE_OUT.
void MONDAT(std::string_view date_in, std::string& date_out);
// OPTION "DIF", "JULIAN", "FORMAT", "LONG", "SHORT" on DATE1 (and DATE2); RESULT -1 on a bad
// date or option. DATE1 and DATE2 may be the same string.
void DATFMT(std::string_view option, std::string& date1, std::string& date2, std::int32_t& result);

// Small routines.
[[nodiscard]] int LENTRB(std::string_view text);   // length without trailing blanks and NULs
[[nodiscard]] int NBLPOS(std::string_view text);   // first non-blank, non-NUL (from 1); -1 none
void UPCASE(std::string& text);                    // a-z to A-Z
[[nodiscard]] char UPCHAR(char c);
// A text without lower-case letters gets lower case after the first letter of each word.
void UPTEXT(std::string& text);
// IVALUE right-justified into columns FIRST..LAST (from 1) of TEXT; stars when it does not fit.
void INTFLD(std::string& text, int first, int last, std::int64_t ivalue);
// RVALUE into columns FIRST..LAST with F (or 1P and LETTER) of that width and DECIMALS; when it
// does not fit and the width is above 6, 1PE with width - 7 decimals; else stars.
void REAFLD(std::string& text, int first, int last, char letter, int decimals, double rvalue);
[[nodiscard]] constexpr std::int32_t LOWINT() { return -2147483647; }
inline void SETZER(std::int32_t& value) { value = 0; }
template <typename... Args>
inline void NULSUB(Args&&...) {}
inline void NULHOK() {}

// Clears named values, identification, store and caches (tests).
void grenot_util_reset_for_tests();

}  // namespace svc
