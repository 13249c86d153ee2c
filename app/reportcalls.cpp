// Fills the reports' table of application routines.
#include "app/reportcalls.h"

#include "app/altsef.h"
#include "app/compnames.h"
#include "app/heading.h"
#include "app/hotspot.h"
#include "app/oskem.h"
#include "app/partab.h"
#include "app/resalts.h"
#include "app/resins.h"
#include "app/series.h"
#include "app/tables.h"
#include "reports/apphooks.h"
#include "reports/dgsetup.h"

namespace app {

// Gives the report code access to application routines through a table of function pointers,
// filled in one place and handed over with SetAppHooks. The compile-time checks make the build
// fail when the two sides disagree on array limits or parameter numbers, so such a number must be
// changed on both sides together.
static_assert(rep::kMaxReals == kMaxReals && rep::kMaxIdata == kMaxIdata);
// The reports read the diagram settings by the numbers they name below the application.
static_assert(rep::dgpar::kDisplayDevice == param::kDisplayDevice &&
              rep::dgpar::kHardcopyDevice == param::kHardcopyDevice &&
              rep::dgpar::kCharacterKind == param::kCharacterType &&
              rep::dgpar::kColour == param::kColour && rep::dgpar::kAbscissa == param::kAbscissaAxis &&
              rep::dgpar::kComplexDisplay == param::kComplexDisplay &&
              rep::dgpar::kGrid == param::kGrid && rep::dgpar::kXScale == param::kXAxisLog &&
              rep::dgpar::kYScale == param::kYAxisLog && rep::dgpar::kFixedX == param::kXAxisFixed &&
              rep::dgpar::kFixedY == param::kYAxisFixed && rep::dgpar::kXMin == param::kXAxisLower &&
              rep::dgpar::kXMax == param::kXAxisUpper && rep::dgpar::kYMin == param::kYAxisLower &&
              rep::dgpar::kYMax == param::kYAxisUpper);

namespace {

// The arrays are offered through a function, so ResultWork is asked at the time of each call and
// not when the table is filled.
rep::WorkArrays work_arrays() {
  ResultWorkArrays& w = ResultWork();
  return {w.idata, w.pdata, w.rdata};
}

}  // namespace

void ConnectReports() {
  // An assignment below compiles only if the routine's parameters suit its hook, so a changed
  // signature shows up here.
  rep::AppHooks hooks;
  hooks.work = &work_arrays;
  hooks.GETDAT = &GETDAT;
  hooks.GETRES = &GETRES;
  hooks.NEWRES = &NEWRES;
  hooks.DELRES = &DELRES;
  hooks.GPTFST = &GPTFST;
  hooks.GPTNTH = &GPTNTH;
  hooks.ALTSEF = &ALTSEF;
  hooks.ALTSET = &ALTSET;
  hooks.GETPRO = &GETPRO;
  hooks.MXPMSG = &MXPMSG;
  hooks.CMPNAM = &CMPNAM;
  hooks.COMPNO = &COMPNO;
  hooks.PRIHDG = &PRIHDG;
  hooks.GETTIT = &GETTIT;
  hooks.WAVNUM = &WAVNUM;
  hooks.GETI = &GETI;
  hooks.GETC = &GETC;
  hooks.GETR = &GETR;
  // The one parameter putter in the table: through these hooks the reports can read all three
  // kinds but change integers only, and PUTI still applies its own write mask.
  hooks.PUTI = &PUTI;
  hooks.REAHIS = &REAHIS;
  hooks.REAHI2 = &REAHI2;
  hooks.GETORD = &GETORD;
  hooks.CMBSER = &CMBSER;
  hooks.EXSELM = &EXSELM;
  hooks.EXSNOD = &EXSNOD;
  hooks.STRPAV = &STRPAV;
  hooks.RTYPAV = &RTYPAV;
  hooks.CTYPAV = &CTYPAV;
  hooks.RTPNAV = &RTPNAV;
  hooks.CTPNAV = &CTPNAV;
  hooks.RSPLAB = &RSPLAB;
  hooks.HOTSAV = &HOTSAV;
  hooks.CALHOT = &CALHOT;
  hooks.hotspot_sweep = &HotspotSweep;
  // Comes last so that the table is passed on with its hooks filled.
  rep::SetAppHooks(hooks);
}

}  // namespace app
