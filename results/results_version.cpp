// Version routines of the interface-file toolkit and of the finite-element data library.
#include "results/results_version.h"

#include "services/pemrud.h"
#include "services/wikora.h"

namespace res {

// Each routine passes a fixed record of six texts to svc::FillVersion with the caller's six
// strings in the same order; the update and fifth fields are empty in both.
void REREDEZD(std::string& name, std::string& title, std::string& version, std::string& update,
              std::string& fifth, std::string& date) {
  svc::FillVersion({"REREDEZD", "Talvo Interface File Toolkit", "8.3-06", "", "", "10-MAR-2009"},
                   name, title, version, update, fifth, date);
}

// The blank before the one-digit day keeps the date at 11 characters, like 10-MAR-2009.
void ZIRIRIZ(std::string& name, std::string& title, std::string& version, std::string& update,
             std::string& fifth, std::string& date) {
  svc::FillVersion({"ZIRIRIZ", "General Finite Element Library", "8.3-11", "", "", " 9-MAR-2009"},
                   name, title, version, update, fifth, date);
}

}  // namespace res
