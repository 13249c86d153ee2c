// Installation of the drivers into the dispatch table.
#include "devices/drivers.h"

#include "devices/cgm/drvcgm.h"
#include "devices/postscript/drveps.h"
#include "devices/hpgl/drvhg2.h"
#include "devices/hpgl/drvhpl.h"
#include "devices/memory/drvmem.h"
#include "devices/plotfile/drvplf.h"
#include "devices/plotfile/drvrec.h"
#include "devices/printer/drvwpr.h"
#include "devices/screen/drvwsc.h"
#include "graphics/drvcom.h"

namespace dev {

// Installs the memory pseudo-device, the driver-record file, the plot file, the metafile driver,
// the PostScript and HP-GL drivers, the screen and the printer. The plot file, the metafile,
// PostScript, HP-GL, the screen and the printer take runs of positions; the memory device and
// the record file may answer a position with DRVSTA (full memory, a failed record write), so
// their positions go one at a time.
void install_drivers() {
  gfx::set_driver(gfx::driver_code_of(kMemoryDevice), DRVMEM);
  gfx::set_driver(gfx::driver_code_of(kRecordDevice), DRVREC);
  gfx::set_driver(gfx::driver_code_of(kPlotFileDevice), DRVPLF, true);
  gfx::set_driver(gfx::driver_code_of(kMetafileDevice), DRVCGM, true);
  gfx::set_driver(gfx::driver_code_of(kPostScriptDevice), DRVEPS, true);
  gfx::set_driver(gfx::driver_code_of(kHpgl2Device), DRVHG2, true);
  gfx::set_driver(gfx::driver_code_of(kPlotter7475), DRVH05, true);
  gfx::set_driver(gfx::driver_code_of(kPlotter7470), DRVH10, true);
  gfx::set_driver(gfx::driver_code_of(kPlotter7580), DRVH18, true);
  gfx::set_driver(gfx::driver_code_of(kPlotter7550), DRVH44, true);
  gfx::set_driver(gfx::driver_code_of(kPlotter7440), DRVH47, true);
  gfx::set_driver(gfx::driver_code_of(kScreenDevice), DRVWSC, true);
  gfx::set_driver(gfx::driver_code_of(kPrinterDevice), DRVWPR, true);
}

}  // namespace dev
