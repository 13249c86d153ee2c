// Version routines of the picture module (VEMO) and of its data-definitions module (VESKAL),
// registered by the main routine with the version registry (see services/wikora.h).
#pragma once

#include <string>

namespace pic {

// Version routine of the picture module.
void VEMVRS(std::string& name, std::string& title, std::string& version, std::string& update,
            std::string& fifth, std::string& date);
// Version routine of the data-definitions module.
void VSKVRS(std::string& name, std::string& title, std::string& version, std::string& update,
            std::string& fifth, std::string& date);

}  // namespace pic
