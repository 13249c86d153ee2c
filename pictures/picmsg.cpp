// Message texts of the picture module, one group per thousand; within a group the number
// counts down from -1 (-1001 is the first line of the first group).
#include "pictures/picmsg.h"

#include <array>
#include <span>
#include <string_view>
#include <vector>

#include "services/teluma.h"

namespace pic {
namespace {

using Lines = std::vector<std::string_view>;

// Message -1001 - k is entry k, so removing or inserting an entry renumbers all that follow. The
// empty entry holds the place of -1008, a valid number that puts no lines.
const std::array<Lines, 13> kDevices = {{
    {"DIVISION BY ZERO"},
    {"NUMBER OF VIEWPORTS MUST BE", "INTEGER BETWEEN 1 AND $$"},
    {"WRONG NUMBER. PROGRAMMING ERROR."},
    {"ONLY 1 OR 2 VIEWPORTS ALLOWED IN DEVELOP MODE"},
    {"BOTH HAIR-CROSS INDICATED POINTS MUST", "BE INSIDE SAME VIEWPORT.", " "},
    {"THE TWO CROSS-HAIR INDICATED POINTS", "DEGENERATE TO ONE POINT", " "},
    {"THE SHRINK-FACTOR MUST BE GREATER THEN 0.0", "AND NOT GREATER THAN 1.0"},
    {},
    {"THIS COMMAND IS NOT OPERATIVE YET"},
    {"CROSS-HAIR INDICATED POINT OUTSIDE CURRENT VIEWPORT", " "},
    {"PLEASE DISPLAY FIRST.", " "},
    {"MAXIMUM NUMBER OF ACTIVE DEVICES IS 4.", "RESTART PROGRAM RUN IF NEW DEVICE IS NECESSARY"},
    {"NO CURRENT DEVICE"},
}};

// Entry k is message -2001 - k. PICMSG puts the lines as they stand, so the $$$ field of -2010 is
// left for its caller.
const std::array<Lines, 13> kViews = {{
    {"LENGTH OF VECTOR FOR EYEPOINT", "DIRECTION IS ZERO"},
    {"NO PICTURE DEFINED"},
    {"NUMBER OF VIEWPORTS MUST BE 1, 2 OR 4"},
    {"POINT VERY CLOSE TO LINE"},
    {"NO INTERSECTION POINTS"},
    {"NO PICTURE DISPLAYED"},
    {"THE VIEWING TRANSFORMATIONS OR THE NUMBER OF",
     "VIEWPORTS HAS BEEN CHANGED SINCE LAST DISPLAY.",
     "ZOOM ARE ONLY ALLOWED WITH THE SAME ROTATIONS", "AND SCALE AS THE DISPLAYED MODEL."},
    {"IT IS NOT ALLOWED TO ROTATE A ZOOMED DISPLAY."},
    {"SCALE MUST BE GREATER THAN ZERO"},
    {"WRONG COLOUR INDICATOR:  $$$"},
    {"WRONG LINETYPE INDICATOR"},
    {"SIZE MUST BE GREATER THAN ZERO"},
    {"WRONG IAX ARRAY VALUE"},
}};

// The three empty entries at the end make -3007 to -3009 valid numbers without text, while -3010
// is illegal.
const std::array<Lines, 9> kSymbols = {{
    {"SYMSTR HAS NOT BEEN CALLED"},
    {"SYMDRW MUST ONLY BE CALLED AFTER:", "SYMSTR AND EITHER SYMDIR, SYMEND OR SYMSIZ"},
    {"NOT CALLED SYMNIT"},
    {"SYMEND MUST NOT BE CALLED AFTER:", "SYMDIR, SYMDRW, SYMEND OR SYMSIZ"},
    {"SYMDIR MUST NOT BE CALLED AFTER:", "SYMDIR, SYMDRW OR SYMEND"},
    {"NOT CALLED SYMSTR OR SYMSIZ"},
    {},
    {},
    {},
}};

const Lines* lookup(int num) {
  int group = num / 1000;  // truncated toward zero
  // For -2013 the group is -2 and the index -(-2013 + 2000) - 1 = 12, the last entry of kViews. A
  // round number such as -1000 gives -1, and zero or a positive number also falls below 0, so each
  // is rejected here.
  int index = -(num - group * 1000) - 1;
  if (index < 0) return nullptr;
  std::span<const Lines> table;
  switch (group) {
    case -1: table = kDevices; break;
    case -2: table = kViews; break;
    case -3: table = kSymbols; break;
    default: return nullptr;
  }
  // The groups differ in length, so the limit comes from the chosen table: -3009 is the last of
  // its group, -1013 of the first.
  if (index >= static_cast<int>(table.size())) return nullptr;
  return &table[index];
}

}  // namespace

void PICMSG(int num) {
  const Lines* lines = lookup(num);
  if (lines == nullptr) {
    svc::MSGPUT("ILLEGAL MESSAGE NUMBER");
    svc::MSGPUT("MSGNUM = $$$$$$");
    svc::MSGINT(num);
    svc::MSGSYS("PICMSG");
  }
  // Relies on MSGSYS not returning, since a null pointer would be dereferenced here otherwise.
  for (std::string_view line : *lines) svc::MSGPUT(line);
}

}  // namespace pic
