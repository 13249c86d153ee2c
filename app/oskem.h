// OSKEM, the environment and fatigue routines kept in the program: the wave number of linear
// surface waves (WAVNUM) and the module's version routine.
#pragma once

#include <cstdint>
#include <string>

namespace app {

// The wave number K (1/m) of the angular frequency OMEGA (rad/s) under gravity G (m/s2) in water
// of depth H (m; 0 or less: deep water), by Newton steps to the relative change TOLERANCE (at
// least 1.0E-5). ITERATIONS: the steps taken; 1000 when OMEGA is 0 or G not positive (K = 0).
void WAVNUM(float omega, float& k, float g, float h, float tolerance, std::int32_t& iterations);

// The module's version routine (see services/wikora.h).
void OSKVRS(std::string& name, std::string& title, std::string& version, std::string& update,
            std::string& fifth, std::string& date);

}  // namespace app
