// Text of the PostScript driver: a device text instruction becomes PostScript font text at the
// current point, sized and slanted from points A and B, in one of 20 fonts defined once a page.
#pragma once

#include <string_view>

namespace dev {

// Class 7: CHARS drawn from the current point to point A, with point B as the text's top left.
void EPSTXT(int kind, std::string_view chars);
// A new page: every font is to be defined again.
void eps_text_page();
void eps_text_reset_for_tests();

}  // namespace dev
