// Version routines of the interface-file toolkit (REREDEZD) and of the finite-element data
// library (ZIRIRIZ), registered by the main routine with the version registry.
#pragma once

#include <string>

namespace res {

// Version routine of the interface-file toolkit.
void REREDEZD(std::string& name, std::string& title, std::string& version, std::string& update,
              std::string& fifth, std::string& date);
// Version routine of the finite-element data library.
void ZIRIRIZ(std::string& name, std::string& title, std::string& version, std::string& update,
             std::string& fifth, std::string& date);

}  // namespace res
