// Version routines of the interface-file toolkit and of the finite-element data library.
#include "results/results_version.h"

#include "services/pemrud.h"

namespace res {

void REREDEZD(std::string& name, std::string& title, std::string& version, std::string& update,
              std::string& fifth, std::string& date) {
  svc::fill_fixed(name, "REREDEZD");
  svc::fill_fixed(title, "Talvo Interface File Toolkit");
  svc::fill_fixed(version, "8.3-06");
  svc::fill_fixed(update, "");
  svc::fill_fixed(fifth, "");
  svc::fill_fixed(date, "10-MAR-2009");
}

void ZIRIRIZ(std::string& name, std::string& title, std::string& version, std::string& update,
             std::string& fifth, std::string& date) {
  svc::fill_fixed(name, "ZIRIRIZ");
  svc::fill_fixed(title, "General Finite Element Library");
  svc::fill_fixed(version, "8.3-11");
  svc::fill_fixed(update, "");
  svc::fill_fixed(fifth, "");
  svc::fill_fixed(date, " 9-MAR-2009");
}

}  // namespace res
