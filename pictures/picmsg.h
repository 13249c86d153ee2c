// Messages of the picture module by number: PICMSG puts the lines of one message into the
// message buffer (services/teluma.h); the caller then issues them with a severity or raises a
// system error under its own name. Numbers: -1001.. devices, viewports and cross-hair input;
// -2001.. viewing transformation and drawing arguments; -3001.. order of the symbol calls.
#pragma once

namespace pic {

inline constexpr int kMsgDivisionByZero = -1001, kMsgWrongNumber = -1003,
                     kMsgDevelopViewports = -1004, kMsgCrossHairViewport = -1005,
                     kMsgCrossHairDegenerate = -1006, kMsgOutsideViewport = -1010,
                     kMsgDisplayFirst = -1011, kMsgTooManyDevices = -1012,
                     kMsgNoCurrentDevice = -1013, kMsgZeroEyeDirection = -2001,
                     kMsgWrongIax = -2013;

// Puts the lines of message NUM into the message buffer. A number outside the table is a
// system error under "PICMSG" and does not return.
void PICMSG(int num);

}  // namespace pic
