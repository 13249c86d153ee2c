// The DEFINE and CHANGE handler. The command loop calls MXTDEF once for each data type picked
// from the DEFINE or CHANGE list; the handler runs that data type's dialogue, stores or replaces
// the definition in the current selection and returns. KEYTST tells the reserved answers END,
// ALL, NONE and AUTO (and their abbreviations) from a name.
#pragma once

#include <string_view>

namespace app {

// MODE 1 DEFINE, 2 CHANGE (another mode stores nothing); INDEX the position in the DEFINE list:
// 1 smoothing, 2 averaging, 3 sea-state duration, 4 time range, 5 removal of mean and drift,
// 6 rainflow parameters, 7 SN curve, 8 shape and force-diagram data, 9 time-series combination,
// 10 transfer function (DEFINE only), 11 END. Another index: message -53 (severity 5).
void MXTDEF(int mode, int index);

// CODE 1 END, 2 ALL, 3 NONE, 4 AUTO when TEXT begins with one of them or an abbreviation of it
// followed by a blank (only the first five characters count, a shorter text is taken as
// blank-padded; upper case only); else 0.
void KEYTST(std::string_view text, int& code);

}  // namespace app
