// PEMRUD, text handling: letter case and justification of blank-padded texts, abbreviation
// matching, number <-> text conversion, quoting, integer keys from names, and the operations on
// whole texts (std::string), text arrays and string lists that the switch parser and others use.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace svc {

// Conventions of the fixed-text routines:
// - An input text is a std::string_view; its trailing blanks and NULs are insignificant.
// - An output or in-place text is a std::string& whose size() is the declared length. The
//   routines cut or blank-pad to that length and never change the size, except that an EMPTY
//   output string receives the value at its natural length (for callers without a fixed field).

// Stores VALUE into OUT by the rule above (cut or blank-padded to OUT's size; empty OUT: as is).
void fill_fixed(std::string& out, std::string_view value);

// ---- Fixed texts ----

// Rewrites TEXT in place by OPTION (first two characters, upper-cased): "U" upper case, "LO"
// lower case, "I" initial capitals, "LE" left-justify, "R" right-justify, "C" centre ("C....L"
// in column 7 leans right on an odd spare), "+H" inner blanks to "-", "-H" inner "-" to blanks,
// "X:chars" removes those characters, "-T" inner tabs to blanks.
void CNVCAS(std::string& text, std::string_view option);
// Length without trailing blanks and NULs; 0 when blank.
[[nodiscard]] int LENTXT(std::string_view text);
// Position (from 1) of the first character neither blank nor NUL; size()+1 when none.
[[nodiscard]] int FSTCHR(std::string_view text);
// OUT = TEXT in single quotes (inner quotes doubled) when TEXT holds a blank inside its length
// and does not begin with a quote; otherwise OUT = TEXT.
void QUOTXT(std::string_view text, std::string& out);
// Puts NBLANK blanks and ADD (its first NADD characters) after the first NTEXT characters of
// TEXT, blanks the rest, and adds NBLANK + NADD to NTEXT. What does not fit is cut.
void CATTXT(std::string& text, int& ntext, int nblank, std::string_view add, int nadd);
// The number (from 1) of the keyword WORD names (letter case ignored, hyphen segments may be
// abbreviated); 0 none, minus the number of matches when ambiguous. NKEYS = keys.size().
[[nodiscard]] int ABRMAT(std::string_view word, std::span<const std::string> keys);
[[nodiscard]] int ABRMAT(std::string_view word, std::span<const std::string_view> keys);
// The four bytes of IVALUE as four characters, most significant first (TEXT4 becomes 4 long).
void INTCH4(std::int32_t ivalue, std::string& text4);
// The integer of four characters, the first most significant (a shorter text is blank-padded).
[[nodiscard]] std::int32_t CH4INT(std::string_view text4);
// A 32-bit key from the first N characters of NAME (upper-cased groups of four, rotated, xor).
void NAMKEY(std::string_view name, int n, std::int32_t& key);
// IVALUE as text placed by OPTION: "C" centred in WIDTH, "R" right, "Z" right with leading
// zeros, otherwise left. NCHAR = characters used.
void INTJUS(std::int32_t ivalue, std::string_view option, std::string& text, int width, int& nchar);
// Appends IVALUE after the length of TEXT and NBLANK blanks; nothing when there is no room.
void INTTXT(std::string& text, int nblank, std::int32_t ivalue);
// RVALUE as text: MODE "P..." with NSIG significant digits (0 = 6), or MODE "(...)" a format;
// placed by JUST ("C" centre in WIDTH, "R" right in WIDTH, else left). TEXT's size is the
// declared length L of the significant-digit mode. NCHAR = characters of the number.
void NUMTXT(float rvalue, std::string_view just, std::string_view mode, int nsig, std::string& text,
            int width, int& nchar);
// Shortens the words of TEXT (split at "-" and blanks) until its length is at most MAXLEN.
void SPLHYP(std::string& text, int maxlen);
// A double read from TEXT (D or E exponents); STATUS 0, -3 no digit, >0 read error.
[[nodiscard]] double TXTDBL(std::string_view text, int& status);
// An integer read through TXTDBL: STATUS 0; -1 too large (result +-2147483647); -2 not whole
// (result cut toward zero); other TXTDBL statuses with result 0.
[[nodiscard]] std::int32_t TXTINTR(std::string_view text, int& status);

// The version routine of this module (see wikora.h for the convention).
void PEMVRS(std::string& name, std::string& title, std::string& version, std::string& update,
            std::string& fifth, std::string& date);

// ---- Whole texts (a missing text is the empty text; "none" results are std::nullopt) ----

[[nodiscard]] bool IsBlankText(std::string_view text);   // empty or only white space
[[nodiscard]] std::optional<std::string> StrTrimDup(std::string_view text);  // none when empty
// Lower ("L") or upper ("U") cases TEXT in place; returns its length, 0 for another option.
int StrCase(std::string& text, std::string_view option);
[[nodiscard]] std::string StrUpperDup(std::string_view text);
[[nodiscard]] std::string StrLowerDup(std::string_view text);
// A quoted item beginning at POS: up to the closing quote, a doubled quote stands for one; POS
// moves past the closing quote; '' gives one blank; none when TEXT[POS] is not QUOTE or the
// item is not closed.
[[nodiscard]] std::optional<std::string> QuotedToken(std::string_view text, char quote, std::size_t& pos);
// Skips white space, then a quoted item or the characters up to white space; none at the end.
[[nodiscard]] std::optional<std::string> NextToken(std::string_view text, char quote, std::size_t& pos);
// TEXT in quotes with inner quotes doubled; unchanged when already quoted; "" gives "' '".
[[nodiscard]] std::string QuoteText(std::string_view text, char quote);
// QuoteText when TEXT holds a blank, else a copy; "" gives "' '".
[[nodiscard]] std::string QuoteIfBlank(std::string_view text, char quote);
[[nodiscard]] bool StrEq(std::string_view a, std::string_view b);
[[nodiscard]] bool StrEqNoCase(std::string_view a, std::string_view b);
// The first N characters agree (texts ending together before N also agree).
[[nodiscard]] bool StrNEq(std::string_view a, std::string_view b, std::size_t n);
[[nodiscard]] bool StrNEqNoCase(std::string_view a, std::string_view b, std::size_t n);
// Position (from 0) of NEEDLE in TEXT; -1 when absent.
[[nodiscard]] int StrFind(std::string_view needle, std::string_view text);
[[nodiscard]] int StrFindNoCase(std::string_view needle, std::string_view text);
// -1, 0 or 1 for sorting; letter case ignored; trailing digit groups compare by value.
[[nodiscard]] int NaturalCompare(std::string_view a, std::string_view b);
// -1 exact match, the keyword's length for an abbreviation, 0 no match ("EXIT" only in full).
[[nodiscard]] int AbbrevMatch(std::string_view keyword, std::string_view word);
// Index (from 0) of the text WORD names: exact wins, one abbreviation wins; -1 ambiguous, -2 none.
[[nodiscard]] int FindAbbrev(std::span<const std::string> texts, std::string_view word);
[[nodiscard]] int FindAbbrev(std::span<const std::string_view> texts, std::string_view word);
[[nodiscard]] bool HasWildcard(std::string_view text);  // holds "*" or "&"
// "*" any run (also empty), "&" exactly one character; letter case ignored unless exact_case.
[[nodiscard]] bool WildMatch(std::string_view pattern, std::string_view text, bool exact_case);
// WildMatch when WORD holds a wildcard, otherwise AbbrevMatch != 0.
[[nodiscard]] bool WordMatch(std::string_view keyword, std::string_view word);
// The whole text (trailing white space allowed) is a finite number whose first character is one
// of "0123456789.+-"; "d"/"D" read as "e".
[[nodiscard]] bool TextToReal(std::string_view text, double& value);
// TextToReal, whole, strictly between -2147483647 and 2147483647.
[[nodiscard]] bool TextToInt(std::string_view text, std::int32_t& value);
// TextToReal, strictly inside the range of a 4-byte real.
[[nodiscard]] bool TextToFloat(std::string_view text, float& value);
[[nodiscard]] std::string IntToText(std::int64_t value);
// Day, month (digits or the start of a month name) and year separated by one character each.
[[nodiscard]] bool ParseDate(std::string_view text, int& day, int& month, int& year);
// "D-MON-Y" with a two-digit day ("05-MAR-2011"); none for an impossible day, month or year.
[[nodiscard]] std::optional<std::string> FormatDate(int day, int month, int year);
// "%g" with one digit less than the type's decimal precision, tidied: trailing fraction zeros
// removed, "1" becomes "1.0", an all-zero exponent dropped.
[[nodiscard]] std::string FormatReal(float value);
[[nodiscard]] std::string FormatReal(double value);

// ---- Owned texts: the operations whose text may be missing ----
// A CText is a text the caller owns; std::nullopt is the missing text ("none").

using CText = std::optional<std::string>;

[[nodiscard]] std::size_t StrLen0(const CText& text);             // 0 for none
[[nodiscard]] CText StrDup(const CText& text);                    // none for none
// A copy of at most N characters (none for none; N below 1 gives the empty text).
[[nodiscard]] CText StrNDup(const CText& text, int n);
[[nodiscard]] bool IsEmptyText(const CText& text);                // missing or empty
// A followed by B, a missing one counting as empty; none when both are missing.
[[nodiscard]] CText StrJoin(const CText& a, const CText& b);
// PLACE becomes its join with B; nothing when B is missing.
void StrAppend(CText& place, const CText& b);
void StrFree(CText& place);                                       // PLACE becomes none
void StrReplace(CText& place, CText new_text);                    // the old text goes
// N zeroed 32-bit words; none for N below 1.
[[nodiscard]] std::optional<std::vector<std::int32_t>> WordCalloc(int n);

// ---- Text arrays ----

// Size of the longest of TEXTS (trailing blanks counted).
[[nodiscard]] std::size_t LongestText(std::span<const std::string> texts);
// Cuts TEXT (blank-padded to the total) into fields of WIDTHS with GAP characters between them.
[[nodiscard]] std::vector<std::string> SplitFields(std::string_view text, std::span<const int> widths, int gap);
// Joins TEXTS into fields of WIDTH (blank-padded, cut) separated by GAP blanks.
[[nodiscard]] std::string JoinFields(std::span<const std::string> texts, int width, int gap);
// Index of the text equal to WORD (exactly, or ignoring case); -1 when absent.
[[nodiscard]] int IndexOfText(std::span<const std::string> texts, std::string_view word, bool ignore_case);
// Flags (1 match, 0 not) of the texts matching PATTERN (WildMatch); returns their count.
int WildFlags(std::span<const std::string> texts, std::string_view pattern, bool exact_case,
              std::vector<int>& flags);
// Flags of the texts whose number (TextToReal) equals VALUE; returns their count.
int NumberFlags(std::span<const std::string> texts, double value, std::vector<int>& flags);
// Sorts in place by NaturalCompare (Shell sort, gaps 2^k - 1).
void SortNatural(std::span<std::string> texts);

// ---- String lists: texts in order, kept in a vector ----

class StringList {
 public:
  [[nodiscard]] std::size_t count() const { return items_.size(); }
  [[nodiscard]] const std::vector<std::string>& texts() const { return items_; }
  // Index of TEXT (exact, or ignoring case), -1 when absent.
  [[nodiscard]] int find(std::string_view text, bool ignore_case) const;
  // First node whose text contains WORD; its index and the position in the text; -1 when none.
  [[nodiscard]] int find_containing(std::string_view word, bool exact_case, int& position) const;
  void insert_after(int index, std::string_view text);   // index -1: at the front
  void insert_before(int index, std::string_view text);  // index count(): at the end
  // Adds TEXT at the end unless present (exact); returns its index.
  int add_unique(std::string_view text);
  // Removes the node holding TEXT (exact); false when absent.
  bool remove(std::string_view text);
  // The text N nodes forward (N > 0) or back (N < 0) of INDEX; none outside the list.
  [[nodiscard]] std::optional<std::string> step(int index, int n) const;
  // FindAbbrev over the list.
  [[nodiscard]] int find_abbrev(std::string_view word) const;
  int wild_flags(std::string_view pattern, bool exact_case, std::vector<int>& flags) const;

 private:
  std::vector<std::string> items_;
};

}  // namespace svc
