// Force diagrams and shape plots along a chain of beam elements: DISDIA draws one force or
// moment component against the distance from the chain's first node, DISSHA the displaced
// shape in a coordinate plane, each with one curve per stored time step ("PLOTSTEP",
// "PLOTELEM", "PLOTSCAL" of DEFINE SHAPE-OR-FORCE-DIAGRAM-DATA). Both read the geometry from the
// current superelement of the results file and the series through the application's reader,
// and hand the curves to PLTSFD. DISFOR is the same routine as DISDIA under its longer keyword.
#pragma once

#include <cstddef>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace rep {

// The curve tables: point P (from 1) of curve T (from 1) at (A, B), A horizontal, B vertical.
struct CurveTables {
  int curves = 0, points = 0;
  std::vector<float> a, b;   // curve by curve, POINTS values each
  void resize(int ncurves, int npoints) {
    curves = ncurves;
    points = npoints;
    a.assign(static_cast<std::size_t>(ncurves) * static_cast<std::size_t>(npoints), 0.0F);
    b.assign(a.size(), 0.0F);
  }
  [[nodiscard]] std::size_t at(int p, int t) const {
    return static_cast<std::size_t>(t - 1) * static_cast<std::size_t>(points) +
           static_cast<std::size_t>(p - 1);
  }
};

// COMPONENT (its first 8 characters: NXXE, NXX, NXY, NXZ, MXX, MXY, MXZ), MODE 1 display or 2
// plot, IPAP the plot size 1-5 (A1-A5).
void DISDIA(std::string_view component, int mode, int ipap);
void DISFOR(std::string_view component, int mode, int ipap);
// PLANE (its first 8 characters: XY-PLANE ... ZY-PLANE), MODE and IPAP as for DISDIA.
void DISSHA(std::string_view plane, int mode, int ipap);

// Draws the NCURV curves of NPTS points of TABLES (ORIENT 2: A horizontal, B vertical) on the
// device of MODE; LEGEND 1 shows SCALE and REFSTEP. XRANGE and YRANGE come back as drawn (fixed
// axes replace them). HEAD2, HEAD3 and the axis titles are 72 characters.
void PLTSFD(int ncurv, int npts, int orient, int mode, int ipap, int legend,
            std::span<float, 2> xrange, std::span<float, 2> yrange, float scale, float refstep,
            std::string_view head2, std::string_view head3, std::string_view xtitle,
            std::string_view ytitle, const CurveTables& tables);

// The vertical range of a force diagram widened as drawn: a positive range whose ends are less
// than 10 % apart by 10 % down and up, an all-negative one mirror-wise, an all-zero one to
// -1..1; a range reaching 0 or across it stays.
void widen_force_range(float& ymin, float& ymax);

}  // namespace rep
