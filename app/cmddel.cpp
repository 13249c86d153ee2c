// The DELETE handler (see cmddel.h). A deletion asks no confirmation and cannot be undone.
#include "app/cmddel.h"

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "app/defdialog.h"
#include "app/definitions.h"
#include "app/tables.h"
#include "cmdinput/cmdinput.h"
#include "services/teluma.h"

namespace app {

namespace {

struct DeleteKind {
  int name_set;            // the name question
  std::int32_t type;       // the data type a name must hold
  std::string_view wrong;  // the line for a name of another kind
};

constexpr std::array<DeleteKind, 3> kKinds = {{
    {-4114, kSettingsType, "GIVEN NAME, $$$$$$$$ IS NOT A SN-CURVE"},
    {-4109, kTransferType, "GIVEN NAME, $$$$$$$$ IS NOT A TRANSFER FUNCTION"},
    {-4115, kCombinationType, "GIVEN NAME, $$$$$$$$ IS NOT A TIME SERIES COMBINATION"},
}};

void refuse(std::string_view line, std::string_view name) {
  svc::MSGPUT(line);
  svc::MSGTXT(name);
  svc::MSGUSE(2);
  cmd::NEWTRY(1);
}

}  // namespace

void CMDDEL(int index) {
  if (index < 1 || index > 4) {
    MXPMSG(-53);
    svc::MSGTXT("MXTDEF");
    svc::MSGINT(index);
    svc::MSGUSE(5);
  } else if (index < 4) {
    const DeleteKind& kind = kKinds[static_cast<std::size_t>(index - 1)];
    std::string name;
    while (AskName(kind.name_set, name)) {
      const DefinitionEntry e = FindDefinition(name);
      if (!e.exists()) {
        MXPMSG(-52);
        svc::MSGTXT(name);
        svc::MSGUSE(2);
        cmd::NEWTRY(1);
      } else if (e.type != kind.type) {
        refuse(kind.wrong, name);
      } else {
        // An entry without its instance goes alone.
        DeleteDefinition(e);
      }
    }
  }
  cmd::WRILOG();
}

}  // namespace app
