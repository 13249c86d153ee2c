// The picture module: the application's layer over the graphics library. The start-up hands it
// the display device and the views (GPIHCP), checks the plot switches against the hardcopy
// default (GPISIZ, GPIORI, GPIPAP, GPIOPT) and starts it (NITP3). Before each diagram a plotting
// routine calls IGDEV, GPISEL (its device), INIDEV and GPICLR, then draws; the first PLOT of a
// run opens the hardcopy file (HCPDEV); the end of the run releases every device (GPIRLS (0)).
// Device numbers are the application's (72 screen, 1 measuring device, 0 memory device, 13, 90,
// 80, 9, 87, 93, 6, 235/335/435 hardcopies); they are compared modulo 100.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace pic {

// ---- State and accessors ----
// The program's store of integer parameters, which the module start sets one of (an upward
// call: the program fills it at start-up).
void SetParameterHook(void (*put)(int number, std::int32_t value));
// Program name and version for window titles (the first 10 characters of each are kept).
void GPIPRG(std::string_view name, std::string_view version);
// Colour hardcopies: 1 colour, 0 black and white (2 is handed to the devices as 0).
void GPIOPT(int option);
// The character-shape ratio 1 (0.5) or 2 (0.7); any other IOPT is a system error.
[[nodiscard]] float GRATIO(int iopt);
// R(1..4) = the first four device reals of the current device.
void DEVSIZ(std::span<float, 4> r);
// The paper of the current device in millimetres, width and height: the paper it was handed
// (PostScript, HP-GL/2, metafile; A4 when none was), the printer's sheet, else the extent it
// reports it can draw on.
[[nodiscard]] std::array<float, 2> device_paper_mm();
// R = x low, x high, y low, y high of viewport I (1..10).
void VPTGET(int i, std::span<float, 4> r);
[[nodiscard]] int NVWGET();
// Viewport I's active (K 1) or saved (K 2) flag.
[[nodiscard]] int IVPSTA(int i, int k);
void SVPSTA(int i, int k, int v);
[[nodiscard]] int DVLGET();
void DSPGET(int& istat);
void DSPCLR();
// The picture options handed over at start-up (K 1..25).
[[nodiscard]] std::int32_t IPOGET(int k);
[[nodiscard]] float RPOGET(int k);

// ---- Devices ----
// The device of the first slot chosen or current; a system error when there is none.
[[nodiscard]] std::int32_t IGDEV();
// Chooses device IDEV for the next INIDEV; opens nothing. A fifth device is refused with
// message -1012 and the current device stays current.
void GPISEL(std::int32_t idev);
// Opens or re-selects the device of the chosen slot (IDEV is not used).
void INIDEV(std::int32_t idev);
// Clears the current device before a new picture.
void GPICLR();
// Releases the open devices whose number is IDEV modulo 100 (all when that is 0).
void GPIRLS(std::int32_t idev);
// Builds the colour map for a device of colour-mapping KIND (1, 2, 3, 4 or 6); INIT nonzero
// also programs the device's colour table. Any other kind is a system error.
void ICLTAB(int init, int kind);
// The viewport boxes from the current device size, each with its edges.
void VPTLAY();
void VPTEDG(int i);
// The gap and tiny tolerances from the size of viewport 1; a system error when it is 0.
void SCLPIC();
// Restores the active viewports from the saved ones; ISTAT -1 when develop mode has four.
void VPTRST(int& istat);
// The menu character size on a wide device (only while the menu is enabled).
void MNUDIM();
// Start of the module with TITLE (at most 28 characters): opens the measuring device 1 and
// leaves the display device chosen.
void NITP3(std::string_view title);

// ---- Device table and the hardcopy file ----
// KEY "DISPLAY-LIST"/"HARDCOPY-LIST": NAMES and NUMBERS (resized to N, names cut or padded to
// NAME_LENGTH) of at most MAX devices whose driver is present, STATUS the default's position
// (1 when not among them, -1 when the list is longer than MAX). "DISPLAY-DEFAULT"/
// "HARDCOPY-DEFAULT": NUMBERS[0] above 0 becomes the default when it is in the list; NAMES[0]
// and NUMBERS[0] the default's name and number with STATUS 0, or NAMES[0] "UNKNOWN" with STATUS
// -2 (NUMBERS[0] then the default kept). "DEVICE-NAME": NAMES[0] for NUMBERS[0], STATUS 1
// display, 2 hardcopy, -3 unknown. Any other KEY: STATUS -99.
void DEVLST(std::string_view key, std::vector<std::string>& names,
            std::vector<std::int32_t>& numbers, int max, int& n, int& status,
            int name_length = 30);
// Opens the plot file of hardcopy device DEVNO from PREFIX, NAME and the device's suffix
// (SUFFIX receives it) and hands the device its start options. UNIT: the unit for files the
// file layer opens; on return the handle when the graphics library opened the file. STATUS 0,
// -1 the file was not opened (or its name does not fit 512 characters), -3 a device outside the
// table, or the file layer's status. The named value "HCPY-DEVICE" tells what is open.
void HCPDEV(std::string_view text, std::int32_t devno, int& unit, std::string_view prefix,
            std::string_view name, std::string& suffix, int& status);
// Colour-table entries I1 and I2 get the two fixed hardcopy colours.
void HCPCOL(int i1, int i2);

// ---- Start-up settings ----
// DEVNO the display device, EYE 3 reals per view, IOPTS 25 options, INIT10 ten integers (not
// used further), IAX the up-axis code per view, ROPTS 25 real options, N views.
void GPIHCP(std::int32_t devno, std::span<const float> eye, std::span<const std::int32_t> iopts,
            std::span<const std::int32_t> init10, std::span<const int> iax,
            std::span<const float> ropts, int n);
void PICINI(std::span<const std::int32_t> init10, int n);
void PICSET(std::int32_t devno, std::span<const std::int32_t> iopts, std::span<const float> ropts);
// N views with their eye vectors and up-axis codes.
void GPIVEW(std::span<const float> eye, std::span<const int> iax, int n);
// ORIENT (first letter "P" or "L") and PAPER (a paper name); other texts leave the setting.
void GPIPAP(std::string_view orient, std::string_view paper);
// The paper names (SIZES resized to N, 30 characters each) and orientation names the hardcopy
// default device offers, with the position of the current one. MAX the caller's room.
void GPISIZ(std::vector<std::string>& sizes, int& n, int& current, int max);
void GPIORI(std::vector<std::string>& names, int& n, int& current, int max);
// Defines picture colour NUM (0 restarts at 1, -1 one above the highest); NUM comes back one
// higher. NUM above 100 changes nothing.
void COLDEF(int& num, int kind, float hue, float light, float sat, std::string_view name,
            int shade);
// The 24 standard picture colours.
void COLINI();

// ---- Drawing helpers ----
// W, H, UNIT (metres per device unit), PX, PY (click tolerances) of the current device.
void MNUSIZ(float& w, float& h, float& unit, float& px, float& py);
// Character sizes given in millimetres: of the menu and of picture texts.
void MNUCSZ(float mm);
void CHRSIZ(float mm);
// Selects the device colour index of picture colour COLOUR (1..127).
void SETCLR(int colour);
// The segment number of a menu element KIND.
[[nodiscard]] int MNUSEG(int kind);
// A rectangle with a raised (KIND 1, 3) or sunken (2, 4) edge, filled for KIND 3, 4, 5.
void MNUFRM(float x0, float x1, float y0, float y1, int kind, int fill, int light, int dark);
// The text a menu entry shows for TEXT: initial capitals and, unless HYPHENS_STAY, blanks
// for the hyphens after the first character ("TIME-SERIES" shows as "Time series").
[[nodiscard]] std::string menu_entry_text(std::string_view text, bool hyphens_stay);
// One menu entry at ROW in the current panel of width W and height H (the device window). Its
// letters take the panel's character size where they fit the entry's box, else the largest that
// fits its height and width; the size is the panel's again afterwards.
void MNUTXT(int row, std::string_view text, int style, float rowh, float yoff);
// A separator below ROW; YOFF moves the following rows down.
void MNUSEP(int row, float rowh, float& yoff);

// ---- Viewing transformation ----
void SETEYE(int viewport, std::span<const float, 3> eye, int iax);
void INIEYE(std::span<float, 3> eye);
void AXONY(std::span<const float, 3> eye, float tolerance, int iax, std::array<float, 16>& m);
void ROTAXS(int axis, float angle, std::array<float, 9>& m);
void ROTVEW(int viewport, const std::array<float, 9>& q, int order);
void VEWMAT(int viewport);
void SCLROW(float factor, std::span<const float> m, int n, std::span<float> result);
void TRNPNT(const std::array<float, 16>& m, std::span<const float, 3> p, std::span<float, 3> r);
void DEPDIR(int viewport, std::span<float, 3> d);
void VPTFND(std::span<const float, 3> p1, std::span<const float, 3> p2, int& vp1,
            std::span<float, 3> rel1, int& vp2, std::span<float, 3> rel2);
// ---- Fit ----
void FITALL();
void SCLTRN(float size, std::span<const float, 3> centre, int viewport);
void CMPSCL(float value, int viewport);
[[nodiscard]] int RSCGET(int viewport);
void RSCSET(int viewport, int value);
[[nodiscard]] int ZOOMGT();
void ZOOMST(int value);

// ---- Three-dimensional pen, extents, triad and group boxes ----
void MOVDR3(std::span<const float, 3> p, int pen);
void EXTADD(float x, float y, float z);
void EXTGET(float& xmin, float& ymin, float& zmin, float& xmax, float& ymax, float& zmax);
// Clips A-B to the rectangle of the four EDGES (24 reals); OUT the clipped end, A moved to the
// clipped start; STATUS -1 when nothing is visible.
void CLPSEG(std::span<float, 3> a, std::span<const float, 3> b, std::span<const float, 24> edges,
            float tolerance, std::span<float, 3> out, int& status);
void BOXDRW(float x1, float x2, float y1, float y2, float z1, float z2, int colour);
void AXTRIA();
void PAXLAB(int axis);
void GRPRST();
void GRPBEG(std::int32_t k1, std::int32_t k2);
void GRPEND();
void GRPMRG(std::int32_t k1, std::int32_t k2);
[[nodiscard]] int GRPVIS(std::int32_t k1, std::int32_t k2);
void GRPDEL(std::int32_t k1, std::int32_t k2);
[[nodiscard]] int GRPSIZ(std::int32_t k1, std::int32_t k2);

// ---- Cross-hair zoom ----
// The zoom of a viewport by two cross-hair positions: MODE 3 zoom in, 4 zoom out (the menu's
// view actions, always by cross-hair); 1 in, 2 out for command-driven use (the positions from
// the cross-hair and logged as four numbers at the terminal, read as four numbers from a command
// input file). STATUS 0 zoomed or input abandoned, -1 a position outside every active viewport,
// -2 positions in different viewports, -3 positions too close, -4 nothing displayed.
void HAIRZM(int mode, int& status);
// Two cross-hair positions; false when the input ended before both came (nothing changed).
bool HAIR2P(std::span<float, 2> first, std::span<float, 2> second);
// DX, DY the sides of the window the positions span, made square; STATUS -3 (message -1006)
// when both are within the gap tolerance, else left as it was.
void HAIRCK(std::span<const float, 2> first, std::span<const float, 2> second, float& dx,
            float& dy, int& status);
// Zooms VIEWPORT (with its linked viewports) so that the square window of side DX (= DY)
// around CENTRE (relative to the viewport, 0..1) fills it (ZOOMIN), or the viewport's contents
// shrink into that window (ZOOMOT). A side or a viewport side that is not positive changes
// nothing.
void ZOOMIN(float dx, float dy, int viewport, std::span<const float, 2> centre);
void ZOOMOT(float dx, float dy, int viewport, std::span<const float, 2> centre);

// ---- Rotation and panning with the mouse ----
// One drag in graphics window 3: the current viewport turns (MOUROT), or the viewport under the
// pointer moves (MOUPAN), while the extents box and the axis triad follow the pointer. Both
// return when the drag ends, when the wait ends without an event or the screen is closed, and
// when an event that is not a movement arrives from another window before the press.
void MOUROT();
void MOUPAN();

// ---- Report of picked positions ----
// Two positions x, y, x, y: LINES[0..2] the model point of the second, a point along the viewing
// direction and the difference to the first; LINES[3] the display scale when the report's scale
// flag is set. STATUS 0 made, 1 not made (the second position in no active viewport, a singular
// viewing matrix, fewer lines than the report needs): the lines are left as they were.
void PCKREP(std::span<const float, 4> positions, std::span<std::string> lines, int& status);
// N (1..20) positions of a polyline: LINES[0..N+1] the count, the start, a point along the
// viewing direction and the differences of successive positions. STATUS 0 made, 1 not made
// (N outside 1..20, positions outside the viewport of the last one, a singular viewing matrix,
// fewer lines than N + 2).
void PCKPOL(std::span<const float> x, std::span<const float> y, int n,
            std::span<std::string> lines, int& status);
// The model length one metre of the display shows (0 when no viewport shows the display's
// centre or its viewing matrix is singular).
[[nodiscard]] float DSPSCL();

}  // namespace pic
