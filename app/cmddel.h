// The DELETE handler: the command loop calls CMDDEL once for each data type picked from the
// DELETE list; it asks for names of that kind and removes each definition from the current
// selection until END.
#pragma once

namespace app {

// INDEX 1 SN curves, 2 transfer (and coherence) functions, 3 time-series combinations, 4 END.
// Another index: message -53 (severity 5). Any definition of the kind's data type is deleted:
// SN curves share theirs with the settings and the diagram data.
void CMDDEL(int index);

}  // namespace app
