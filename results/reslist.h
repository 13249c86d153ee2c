// The superelement hierarchy of the input results file: the toolkit's integer stack, the walk
// over the HIERARCH tree (GESLST), the route of one superelement from the top (HIERRD) and the
// printed contents table (DUXLST).
#pragma once

#include <span>

namespace res {

inline constexpr int kStackSize = 200;      // entries of the toolkit's integer stack
inline constexpr int kListCapacity = 500;   // superelement references the caller's list holds
inline constexpr int kRouteCapacity = 50;   // numbers of a route

// Statuses of the walk and the route besides those of the record reader.
inline constexpr int kStackLow = -1;        // pop of an empty stack
inline constexpr int kStackHigh = -2;       // push onto a full stack (a tree too deep)
inline constexpr int kTreeCycle = -3;       // a superelement met twice on the walk or the route
inline constexpr int kListFull = -4;        // more entries than the list or route holds
inline constexpr int kBadHierarchy = -5;    // a child count beyond the record, or a bad number

void ISTCLR();
[[nodiscard]] bool ISTEMP();
// STATUS 0, or kStackLow / kStackHigh after the report "ERROR RETURN FROM IPUSH ..." (severity 2).
void IPUSH(int value, int& status);
void IPOP(int& value, int& status);

// The superelements from IHA downwards whose listing flag is 1, in depth-first order; the
// list's size is its capacity.
void GESLST(int iha, std::span<int> list, int& count, int& status);
// The route from the top down to IHA: child positions (MODE 0) or references (other modes),
// starting the climb at START (0: IHA itself).
void HIERRD(int iha, int start, int mode, std::span<int> route, int& count, int& status);
// The contents table on UNIT (below 1: header and end through the message module; below 0:
// every line). A record that cannot be read gets its error in its row; STATUS is the first
// failure (0 when none), and the table is always completed.
void DUXLST(int unit, std::span<const int> list, int count, int& status);

void reslist_reset_for_tests();

}  // namespace res
