// File-name parts asked in the dialogues, refused when longer than their field (see filenames.h).
#include "app/filenames.h"

#include "app/appcommon.h"
#include "cmdinput/cmdinput.h"
#include "services/teluma.h"

namespace app {

bool FileNamePartFits(int length, int width, std::string_view what) {
  if (length <= width) return true;
  // A cut name would open, or replace, another file than the one typed.
  svc::MSGPUT(std::string(what) + " LONGER THAN $$ CHARACTERS IS NOT TAKEN, GIVE A SHORTER ONE");
  svc::MSGINT(width);
  svc::MSGUSE(2);
  return false;
}

namespace {

// False, with the refusal message, for an empty answer to a part that may not be empty.
bool part_given(std::string_view text, NamePart kind, std::string_view what) {
  if (kind == NamePart::MayBeEmpty || !trimmed(text).empty()) return true;
  svc::MSGPUT("AN EMPTY " + std::string(what) + " IS NOT TAKEN, GIVE A NAME");
  svc::MSGUSE(2);
  return false;
}

}  // namespace

bool AskFileNamePart(std::string& text, int width, std::string_view deflt,
                     std::string_view question, std::string_view what, NamePart kind,
                     bool offer_default) {
  for (;;) {
    text.assign(static_cast<std::size_t>(width), ' ');
    int length = 0;
    if (!offer_default) cmd::CLRNXF();
    cmd::NXTTXT(text, length, trimmed(deflt), question);
    if (cmd::CHKBRK()) return false;
    if (FileNamePartFits(length, width, what) && part_given(text, kind, what)) return true;
    cmd::NEWTRY(1);
    if (cmd::CHKBRK()) return false;
  }
}

}  // namespace app
