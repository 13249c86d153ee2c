// The file names the dialogues ask for (DIVO's results files and tables, SET's print file and
// command input file): each part (prefix, name, suffix) is read into a field of its width and
// refused, never cut, when it is longer; the file the parts name is then found through
// svc::NamedFileName (its suffix added once, letter case aside).
#pragma once

#include <string>
#include <string_view>

namespace app {

// Whether a part may be empty: a prefix or a suffix may, the name of a file may not (it would
// make a hidden file, ".DUV", that the next run cannot find by its name).
enum class NamePart { MayBeEmpty, Required };

// Asks QUESTION (default DEFLT; none offered when OFFER_DEFAULT is false) for a part of a file
// name of at most WIDTH characters: TEXT the answer blank-padded to WIDTH. A longer answer, or
// an empty (blank) one for a Required part, gets a message naming WHAT, is discarded, and the
// question is asked again. False when the command was given up.
[[nodiscard]] bool AskFileNamePart(std::string& text, int width, std::string_view deflt,
                                   std::string_view question, std::string_view what,
                                   NamePart kind = NamePart::MayBeEmpty, bool offer_default = true);
// True when a text of LENGTH characters answered as part WHAT of a file name fits WIDTH;
// otherwise the refusal message of AskFileNamePart is issued (the caller discards the answer).
[[nodiscard]] bool FileNamePartFits(int length, int width, std::string_view what);

}  // namespace app
