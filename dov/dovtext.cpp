// Text items (see dovtext.h).
#include "dov/dovtext.h"

#include <algorithm>

namespace dov {

// Converts text to counted 32-bit words and back; unpacking reads the character words only after
// the count word passes SoundTextItem and the item fits the span.
bool SoundTextItem(std::int32_t count_word) {
  const std::int64_t nword = count_word % 256, nchar = count_word / 256;
  return nword >= 2 && nchar >= 1 && nchar >= nword - 1 && nchar <= 4 * (nword - 1);
}

void CHRINT(std::string& text, std::int64_t& nchar, std::span<std::int32_t> words,
            std::int64_t& nword, std::int64_t idir) {
  if (idir == 1) {
    nchar = std::min<std::int64_t>(static_cast<std::int64_t>(text.size()), kTextItemChars);
    // Division truncates toward zero: 5 characters give 4 / 4 + 2 = 3 words, while empty text
    // gives 2 words and a count word that SoundTextItem rejects.
    nword = (nchar - 1) / 4 + 2;
    // NCHAR and NWORD are already set on this return, though no word is written.
    if (words.size() < static_cast<std::size_t>(nword)) return;
    words[0] = static_cast<std::int32_t>(256 * nchar + nword);
    std::string work = text.substr(0, static_cast<std::size_t>(nchar));
    work.resize(static_cast<std::size_t>(4 * (nword - 1)), ' ');
    for (std::int64_t k = 1; k < nword; ++k) {
      std::uint32_t v = 0;
      for (int b = 0; b < 4; ++b)
        v |= static_cast<std::uint32_t>(static_cast<unsigned char>(work[static_cast<std::size_t>(4 * (k - 1) + b)]))
             << (8 * b);
      words[static_cast<std::size_t>(k)] = static_cast<std::int32_t>(v);
    }
    return;
  }
  if (idir != 2) return;
  const std::int32_t w = words.empty() ? 0 : words[0];
  nword = w % 256;
  nchar = w / 256;
  // A negative NWORD becomes a huge unsigned value and fails the size test.
  const bool fits = nword - 1 <= 20 && static_cast<std::size_t>(nword) <= words.size();
  if (!SoundTextItem(w) || !fits) {
    text.assign(text.size(), ' ');
    nchar = 0;
    return;
  }
  std::string work;
  for (std::int64_t k = 1; k < nword; ++k) {
    const auto v = static_cast<std::uint32_t>(words[static_cast<std::size_t>(k)]);
    for (int b = 0; b < 4; ++b) work.push_back(static_cast<char>((v >> (8 * b)) & 0xff));
  }
  const std::size_t len = text.size();
  // NCHAR is not cut along: a 10-character item read into a 4-character TEXT still reports 10.
  work.resize(len, ' ');
  text = work;
}

}  // namespace dov
