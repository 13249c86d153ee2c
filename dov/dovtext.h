// Text items: a string packed into 32-bit words behind a count word 256 NCHAR + NWORD, four
// characters to a word, the first in the lowest byte, the last word blank-padded. CHRINT packs
// (IDIR 1) and unpacks (IDIR 2); every keyword, name and text line of the data handling system
// and of the results layer travels in this form.
#pragma once

#include <cstdint>
#include <span>
#include <string>

namespace dov {

inline constexpr std::int64_t kTextItemChars = 80;  // characters an item holds at most

// IDIR 1: TEXT (its whole length, trailing blanks included, at most 80 characters) is packed at
// WORDS[0]; NCHAR and NWORD are set. WORDS holds at least 21 words. IDIR 2: the item at
// WORDS[0] is unpacked into TEXT, whose length stays as given: all 4 (NWORD - 1) characters are
// copied, cut or blank-padded; NCHAR as decoded. An item that is not sound (NWORD < 2, NCHAR < 1,
// NCHAR < NWORD - 1, NCHAR > 4 (NWORD - 1) or more than 20 character words) unpacks as blanks with
// NCHAR 0; NWORD keeps the decoded value. Other IDIR do nothing.
void CHRINT(std::string& text, std::int64_t& nchar, std::span<std::int32_t> words,
            std::int64_t& nword, std::int64_t idir);

// The same item checks as a value: the item at WORDS[0] is sound.
[[nodiscard]] bool SoundTextItem(std::int32_t count_word);

}  // namespace dov
