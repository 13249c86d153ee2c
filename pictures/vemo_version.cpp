// Version routines of the picture module and of the data-definitions module.
#include "pictures/vemo_version.h"

#include "services/pemrud.h"

namespace pic {

void VEMVRS(std::string& name, std::string& title, std::string& version, std::string& update,
            std::string& fifth, std::string& date) {
  svc::fill_fixed(name, "VEMO");
  svc::fill_fixed(title, "TALVO Picture Module");
  svc::fill_fixed(version, "7.1-02");
  svc::fill_fixed(update, "");
  svc::fill_fixed(fifth, "");
  svc::fill_fixed(date, "10-FEB-2004");
}

void VSKVRS(std::string& name, std::string& title, std::string& version, std::string& update,
            std::string& fifth, std::string& date) {
  svc::fill_fixed(name, "VESKAL");
  svc::fill_fixed(title, "TALVO data definitions");
  svc::fill_fixed(version, "5.5-03");
  svc::fill_fixed(update, "");
  svc::fill_fixed(fifth, "");
  svc::fill_fixed(date, "10-FEB-2004");
}

}  // namespace pic
