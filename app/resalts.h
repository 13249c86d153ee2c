// Result alternatives and response labels: what the current superelement's series records hold
// for an element or node (EXSELM, EXSNOD), offered as alternative lists ending with "END"
// (STRPAV points, RTYPAV/RTPNAV result types, CTYPAV/CTPNAV components), and the two title
// lines that name a response (RSPLAB). Entries are 50 characters, blank-padded; the default
// index is 1. A list holds at most MALT - 1 names and "END".
#pragma once

#include <array>
#include <string>

#include "reports/apphooks.h"

namespace app {

// FOUND 1 when a series record of kind 1 (element) / 2 (node) belongs to NUMBER, else 0; a
// results-layer failure gives 0 without a report.
void EXSELM(int element, int& found);
void EXSNOD(int node, int& found);
// The element's points as "ST" and the number (report W when more than MALT - 1).
void STRPAV(int element, int malt, rep::AltList& alts, int& count, int& deflt);
// The result types of the element point (STRESSES, STRAINS, FORCES); MALT is not used.
void RTYPAV(int element, int point, int malt, rep::AltList& alts, int& count, int& deflt);
// The component names of RTYPE at the element point; STATUS 0 or the component-name status.
void CTYPAV(int element, int point, int rtype, int malt, rep::AltList& alts, int& count, int& deflt,
            int& status);
// The node's result types (DISPLACEMENTS, VELOCITIES, ACCELERATIONS, REACTION-FORCES).
void RTPNAV(int node, int malt, rep::AltList& alts, int& count, int& deflt);
// The node's component names of RTYPE; STATUS 0 or the component-name status.
void CTPNAV(int node, int rtype, int malt, rep::AltList& alts, int& count, int& deflt, int& status);
// LABELS (72 characters each) and their used LENGTHS for the response RTYPE, COMP at the element
// or node NUMBER (and POINT of an element); "Node or element response" twice when the
// component is outside its type.
void RSPLAB(int rtype, int comp, int number, int point, rep::SeriesTitle& labels,
            std::array<int, 2>& lengths);

// The element record reference (RDSERIES word 5) of the first series record of ELEMENT: 0 when
// none, or the results layer's negative status of a failing read (not reported).
[[nodiscard]] int element_series_reference(int element);

// NUMBER right-justified in eight places (stars when it does not fit) without its leading
// blanks, as the labels and hotspot titles write it.
[[nodiscard]] std::string label_number(int number);

}  // namespace app
