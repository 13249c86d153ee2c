// Version routines of the interface-file toolkit (REREDEZD) and of the finite-element data
// library (ZIRIRIZ), registered by the main routine with the version registry.
#pragma once

#include <string>

namespace res {

void REREDEZD(std::string& name, std::string& title, std::string& version, std::string& update,
              std::string& fifth, std::string& date);
void ZIRIRIZ(std::string& name, std::string& title, std::string& version, std::string& update,
             std::string& fifth, std::string& date);

}  // namespace res
