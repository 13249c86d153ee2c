// Version routines of the picture module and of the data-definitions module.
#include "pictures/vemo_version.h"

#include "services/pemrud.h"
#include "services/wikora.h"

namespace pic {

// Passes the caller's six strings by reference to svc::FillVersion and keeps no state of its own.
void VEMVRS(std::string& name, std::string& title, std::string& version, std::string& update,
            std::string& fifth, std::string& date) {
  // The braced values stand in the order of the six strings after them, name first and date last;
  // keep that order when editing.
  svc::FillVersion({"VEMO", "TALVO Picture Module", "7.1-02", "", "", "10-FEB-2004"},
                   name, title, version, update, fifth, date);
}

// Takes the same parameter list as VEMVRS, differing only in the values passed.
void VSKVRS(std::string& name, std::string& title, std::string& version, std::string& update,
            std::string& fifth, std::string& date) {
  svc::FillVersion({"VESKAL", "TALVO data definitions", "5.5-03", "", "", "10-FEB-2004"},
                   name, title, version, update, fifth, date);
}

}  // namespace pic
