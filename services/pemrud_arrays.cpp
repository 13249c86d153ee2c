// PEMRUD text handling, the text arrays (fields, search, natural order) and the string lists.
#include <algorithm>

#include "services/pemrud.h"

namespace svc {

// ---- Text arrays ----

std::size_t LongestText(std::span<const std::string> texts) {
  std::size_t n = 0;
  for (const auto& t : texts) n = std::max(n, t.size());
  return n;
}

// Each field starts its own width plus the gap after the start of the one before. "AB,123" with
// widths 2, 3, 2 and gap 1 gives "AB", "123" and two blanks, since the third field would start at
// 7, past the end.
std::vector<std::string> SplitFields(std::string_view text, std::span<const int> widths, int gap) {
  std::vector<std::string> fields;
  std::size_t at = 0;
  gap = std::max(gap, 0);
  for (std::size_t k = 0; k < widths.size(); ++k) {
    std::size_t w = static_cast<std::size_t>(std::max(widths[k], 0));
    // The start is tested first because substr throws when it lies beyond the end of the text.
    std::string f(at < text.size() ? text.substr(at, w) : std::string_view());
    f.resize(w, ' ');
    fields.push_back(std::move(f));
    at += w + static_cast<std::size_t>(gap);
  }
  return fields;
}

// The gap stands only between fields, so the result has no trailing gap: three texts of width 4
// with gap 1 give 14 characters.
std::string JoinFields(std::span<const std::string> texts, int width, int gap) {
  std::string out;
  std::size_t w = static_cast<std::size_t>(std::max(width, 0));
  for (std::size_t k = 0; k < texts.size(); ++k) {
    if (k > 0) out.append(static_cast<std::size_t>(std::max(gap, 0)), ' ');
    std::string f = texts[k].substr(0, std::min(w, texts[k].size()));
    f.resize(w, ' ');
    out += f;
  }
  return out;
}

int IndexOfText(std::span<const std::string> texts, std::string_view word, bool ignore_case) {
  for (std::size_t k = 0; k < texts.size(); ++k)
    if (ignore_case ? StrEqNoCase(texts[k], word) : texts[k] == word) return static_cast<int>(k);
  return -1;
}

int WildFlags(std::span<const std::string> texts, std::string_view pattern, bool exact_case,
              std::vector<int>& flags) {
  // The old contents of FLAGS are dropped, so its size equals the number of texts afterwards.
  flags.assign(texts.size(), 0);
  int count = 0;
  for (std::size_t k = 0; k < texts.size(); ++k)
    if (WildMatch(pattern, texts[k], exact_case)) flags[k] = 1, ++count;
  return count;
}

// The comparison is between doubles without a tolerance, so "1", "1.0" and "1D0" all match 1. A
// text that is no number keeps flag 0.
int NumberFlags(std::span<const std::string> texts, double value, std::vector<int>& flags) {
  flags.assign(texts.size(), 0);
  int count = 0;
  for (std::size_t k = 0; k < texts.size(); ++k) {
    double v = 0;
    if (TextToReal(texts[k], v) && v == value) flags[k] = 1, ++count;
  }
  return count;
}

void SortNatural(std::span<std::string> texts) {
  std::size_t n = texts.size();
  std::size_t gap = 1;
  while (gap * 2 + 1 < n) gap = gap * 2 + 1;
  // Halving a gap of the form 2^k - 1 gives the next smaller one: ten texts are sorted with gaps
  // 7, 3 and 1. The last pass with gap 1 completes the order. Texts that compare equal may change
  // places.
  for (; gap > 0; gap /= 2)
    for (std::size_t i = gap; i < n; ++i)
      for (std::size_t j = i; j >= gap && NaturalCompare(texts[j - gap], texts[j]) > 0; j -= gap)
        std::swap(texts[j - gap], texts[j]);
}

// ---- String lists ----

int StringList::find(std::string_view text, bool ignore_case) const {
  return IndexOfText(items_, text, ignore_case);
}

// An empty WORD is found at position 0 of the first text. POSITION is written in either case.
int StringList::find_containing(std::string_view word, bool exact_case, int& position) const {
  for (std::size_t k = 0; k < items_.size(); ++k) {
    int p = exact_case ? StrFind(word, items_[k]) : StrFindNoCase(word, items_[k]);
    if (p >= 0) {
      position = p;
      return static_cast<int>(k);
    }
  }
  position = -1;
  return -1;
}

void StringList::insert_after(int index, std::string_view text) {
  // An index outside the list is clamped, so -1 and below insert at the front and too large an
  // index appends.
  std::size_t at = static_cast<std::size_t>(std::clamp(index + 1, 0, static_cast<int>(items_.size())));
  items_.insert(items_.begin() + static_cast<std::ptrdiff_t>(at), std::string(text));
}

void StringList::insert_before(int index, std::string_view text) { insert_after(index - 1, text); }

int StringList::add_unique(std::string_view text) {
  // The exact search keeps "A" and "a" as two entries.
  int k = find(text, false);
  if (k >= 0) return k;
  items_.emplace_back(text);
  return static_cast<int>(items_.size()) - 1;
}

bool StringList::remove(std::string_view text) {
  // Only the first holder is erased. Equal texts can occur because the insert methods do not look
  // for duplicates.
  int k = find(text, false);
  if (k < 0) return false;
  items_.erase(items_.begin() + k);
  return true;
}

std::optional<std::string> StringList::step(int index, int n) const {
  long at = static_cast<long>(index) + n;
  // Only the target place is checked, not INDEX itself, and the result is a copy that later
  // changes of the list do not touch.
  if (at < 0 || at >= static_cast<long>(items_.size())) return std::nullopt;
  return items_[static_cast<std::size_t>(at)];
}

int StringList::find_abbrev(std::string_view word) const { return FindAbbrev(items_, word); }

int StringList::wild_flags(std::string_view pattern, bool exact_case, std::vector<int>& flags) const {
  return WildFlags(items_, pattern, exact_case, flags);
}

}  // namespace svc
