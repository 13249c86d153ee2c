// Module start-up of a run: DEFPAR writes every parameter default (the program's version and
// date from the version registry, the display device from the device table); DUXINI starts the
// modules in their fixed order, applies the plot switches to the hardcopy set-up and starts the
// results-file toolkit (a failure there is a system error naming "DUXINI").
#pragma once

namespace app {

// Writes every parameter default of a run.
void DEFPAR();
// Starts the modules, the hardcopy set-up and the results-file toolkit.
void DUXINI();

}  // namespace app
