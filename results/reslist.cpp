/*
 * Walks the tree of superelements held in HIERARCH records and prints it as a table. GESLST goes
 * down from a given superelement and collects the flagged ones; HIERRD climbs towards superelement
 * 1 and returns the route; DUXLST prints a row for each listed superelement, with the route text
 * from HIERRD. They get the record contents through read_node, which turns a malformed record into
 * a status. GESLST keeps its way back on the one shared integer stack and clears it before a walk,
 * so entries a caller pushed earlier are lost.
 */
#include "results/reslist.h"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <string>
#include <unordered_set>
#include <vector>

#include "dov/dovpar.h"
#include "platform/recio.h"
#include "results/records.h"
#include "results/resfile.h"
#include "services/teluma.h"

namespace res {
namespace {

struct StackState {
  std::array<int, kStackSize> entry{};
  int count = 0;
};

StackState& stk() {
  static StackState s;
  return s;
}

constexpr int kWork = 1000;  // words of a HIERARCH record read

// One HIERARCH record as integers.
struct Node {
  int type = 0, index = 0, flag = 0, parent = 0;
  std::vector<int> children;
};

// A value that is no 32-bit integer gives 0 and sets STATUS; success leaves STATUS alone, so
// read_node can convert several words and test once.
int to_int(float v, int& status) {
  i64 out = 0;
  if (!real_to_int(v, out)) {
    status = kBadHierarchy;
    return 0;
  }
  return static_cast<int>(out);
}

// Reads superelement IREF's HIERARCH record; the status (kBadHierarchy for a child count the
// record does not hold).
int read_node(int iref, Node& node) {
  std::vector<float> w(kWork, 0.0f);
  int nwr = 0, status = 0;
  const int ref[] = {iref};
  GRES73("HIERARCH", nwr, ref, 1, w, kWork, status);
  if (status != 0) return status;
  nwr = std::clamp(nwr, 0, kWork);
  auto word = [&](int k) { return k <= nwr ? to_int(w[static_cast<std::size_t>(k - 1)], status) : 0; };
  node.type = word(3);
  node.index = word(4);
  node.flag = word(5);
  node.parent = word(7);
  const int n = word(8);
  if (status != 0) return status;
  // Children start at word 9, so 10 words hold at most 2. A record under 8 words makes the limit
  // negative and is rejected even with a child count of 0.
  if (n < 0 || n > nwr - 8) return kBadHierarchy;
  node.children.assign(static_cast<std::size_t>(n), 0);
  for (int k = 1; k <= n; ++k) node.children[static_cast<std::size_t>(k - 1)] = word(8 + k);
  return status;
}

void stack_error(std::string_view text, int flag, int& status) {
  svc::MSGPUT(text);
  svc::MSGINT(flag);
  svc::MSGUSE(2);
  status = flag;
}

std::string fit(std::string s, std::size_t n) {
  s.resize(n, ' ');
  return s;
}

}  // namespace

void reslist_reset_for_tests() { stk() = StackState{}; }

void ISTCLR() { stk().count = 0; }

bool ISTEMP() { return stk().count <= 0; }

void IPUSH(int value, int& status) {
  status = 0;
  StackState& s = stk();
  if (s.count < 0 || s.count >= kStackSize) {
    stack_error("ERROR RETURN FROM IPUSH, ERROR FLAG= $$$$$", s.count < 0 ? kStackLow : kStackHigh, status);
    return;
  }
  s.entry[static_cast<std::size_t>(s.count++)] = value;
}

void IPOP(int& value, int& status) {
  status = 0;
  StackState& s = stk();
  if (s.count <= 0 || s.count > kStackSize) {
    stack_error("ERROR RETURN FROM IPOP, ERROR FLAG= $$$$$ ", s.count <= 0 ? kStackLow : kStackHigh, status);
    return;
  }
  value = s.entry[static_cast<std::size_t>(--s.count)];
}

// Lists a superelement before its descendants. With 1 holding children 2 and 3, the walk enters 2,
// pops back to 1 with k = 1, and goes on with 3 at k = 2.
void GESLST(int iha, std::span<int> list, int& count, int& status) {
  status = 0;
  count = 0;
  int nrec = 0, nref = 0;
  std::array<int, 3> ext{};
  GNRC73("HIERARCH", nrec, ext, nref, status);
  if (status != 0) {
    status = 0;
    return;
  }
  if (nrec <= 1) {
    count = nrec;
    if (!list.empty()) list[0] = 1;
    return;
  }
  ISTCLR();
  std::unordered_set<int> visited;
  int current = iha;
  Node node;
  int k = 0;
  // Reads CURRENT as a new superelement of the walk.
  auto enter = [&]() {
    // A superelement may be entered once, so a loop or a child shared by two parents ends the
    // walk. The rereading after a pop does not pass here.
    if (!visited.insert(current).second) return kTreeCycle;
    if (const int st = read_node(current, node); st != 0) return st;
    if (node.flag == 1) {
      if (count >= static_cast<int>(list.size())) return kListFull;
      list[static_cast<std::size_t>(count++)] = current;
    }
    k = 0;
    return 0;
  };
  status = enter();
  while (status == 0) {
    ++k;
    const int n = static_cast<int>(node.children.size());
    while (k <= n && node.children[static_cast<std::size_t>(k - 1)] == 0) ++k;
    if (k > n) {
      if (ISTEMP()) break;
      // Pops in the reverse order of the pushes below: the superelement, then its child position.
      // Its record is read again because NODE holds just the last one read.
      IPOP(current, status);
      if (status == 0) IPOP(k, status);
      if (status == 0) status = read_node(current, node);
      continue;
    }
    // Each level takes two entries, so the walk can go down kStackSize / 2 levels.
    IPUSH(k, status);
    if (status == 0) IPUSH(current, status);
    if (status != 0) break;
    current = node.children[static_cast<std::size_t>(k - 1)];
    status = enter();
  }
  if (status != 0) {
    svc::MSGPUT("ERROR RETURN FROM GESLST, IHA = $$$$$$$ ");
    svc::MSGINT(current);
    svc::MSGUSE(2);
    count = 0;
  }
}

void HIERRD(int iha, int start, int mode, std::span<int> route, int& count, int& status) {
  status = 0;
  count = 0;
  if (iha == 1) return;
  int up = start != 0 ? start : iha;
  int child = iha;
  std::unordered_set<int> visited;
  Node node;
  for (;;) {
    if (!visited.insert(up).second) {
      status = kTreeCycle;
    } else {
      status = read_node(up, node);
    }
    if (status != 0) {
      count = 0;
      return;
    }
    // Reached when the climb starts at IHA itself: its record serves only to find the parent and
    // adds no step.
    if (up == child) {
      up = node.parent;
      continue;
    }
    const auto at = std::find(node.children.begin(), node.children.end(), child);
    // A parent that does not list CHILD ends the climb with the steps found so far and status 0.
    if (at == node.children.end()) break;
    if (count >= static_cast<int>(route.size())) {
      status = kListFull;
      count = 0;
      return;
    }
    // Mode 0 stores the 1-based place among the parent's children, any other mode the reference.
    // If 7 is the second child of 3 and 3 the first of 1, the climb gives {2, 1} or {7, 3} before
    // the reversal.
    route[static_cast<std::size_t>(count++)] = mode == 0 ? static_cast<int>(at - node.children.begin()) + 1 : child;
    if (up == 1) break;
    child = up;
    up = node.parent;
  }
  std::reverse(route.begin(), route.begin() + count);
}

void DUXLST(int unit, std::span<const int> list, int count, int& status) {
  status = 0;
  const std::string dash = " " + std::string(75, '-');
  const std::array<std::string, 4> head = {dash, "    SUPERELEMENT     ! FILE ! RETRACKING ROUTE OR",
                                           "  KEY ! TYPE ! INDEX ! REF. ! DESCRIPTIVE TEXT    ", dash};
  // Keeps the first failure; later ones do not replace it, and the table is still printed to its
  // end.
  auto fail = [&](int st) {
    if (status == 0) status = st;
  };
  // A failed write gives the I/O status, negated.
  auto on_unit = [&](const std::string& l) {
    const int ios = plat::ru_write_line(unit, l);
    fail(ios == plat::kIosOk ? 0 : -std::abs(ios));
  };
  if (unit >= 1) {
    for (const std::string& l : head) on_unit(l);
  } else {
    svc::MSGPUT(" ");
    svc::MSGUSE(0);
    for (const std::string& l : head) svc::MSGPUT(l);
    svc::MSGUSE(0);
  }
  // Index 0 of the line is blank, so TYPE ends at index 11, INDEX at 19 and REF at 26; the marks
  // set later rely on these columns.
  auto row = [](int key, int type, int index, int ref, const std::string& text) {
    return " " + dov::I(key, 4) + " !" + dov::I(type, 5) + " ! " + dov::I(index, 5) + " !" + dov::I(ref, 5) + " ! " +
           fit(text, 50);
  };
  auto emit = [&](int key, const std::string& l) {
    if (unit >= 0) {
      if (key % 22 == 0) on_unit(dash);
      on_unit(l);
    } else {
      svc::MSGPUT(l);
      svc::MSGUSE(0);
    }
  };
  count = std::clamp(count, 0, static_cast<int>(list.size()));
  if (count == 0) {
    std::vector<float> w(kWork, 0.0f);
    int nwr = 0, st = 0;
    const int ref[] = {1};
    GRES73("IDENT", nwr, ref, 1, w, kWork, st);
    int type = 0;
    if (st == 0 && nwr >= 3) type = to_int(w[2], st);
    std::string l = row(1, type, 0, 0, st == 0 ? "INPUT FILE OR DIRECT ANALYSIS" : " READ ERROR = " + dov::I(st, 6));
    l[19] = '?';
    l[26] = '-';
    fail(st);
    emit(1, l);
  }
  for (int i = 1; i <= count; ++i) {
    const int r = list[static_cast<std::size_t>(i - 1)];
    Node node;
    const int st = read_node(r, node);
    std::string l;
    if (st != 0) {
      svc::MSGPUT("GRES73 : ISTAT = $$$$$$ ");
      svc::MSGINT(st);
      svc::MSGUSE(2);
      fail(st);
      l = row(i, 0, 0, r, " READ ERROR = " + dov::I(st, 6));
    } else {
      std::array<int, kRouteCapacity> route{};
      int nroute = 0, rst = 0;
      // Starting at the parent saves a second read of R; a parent of 0 makes HIERRD start at R.
      HIERRD(r, node.parent, 0, route, nroute, rst);
      std::string text;
      if (rst == 0) {
        // Sixteen positions of 3 columns take 48 of the 50 text columns.
        for (int k = 0; k < std::min(nroute, 16); ++k) text += dov::I(route[static_cast<std::size_t>(k)], 3);
        if (text.empty()) text = " ";
        text[0] = '+';
        int iref = r, cst = 0;
        // A nonzero status here only turns the mark into '-'; from the next call it counts as a
        // failure of the listing.
        CSEL73(iref, cst);
        if (cst != 0) text[0] = '-';
        iref = 0;
        CSEL73(iref, cst);
        if (cst != 0) {
          svc::MSGPUT("CSEL73 : ISTAT = $$$$$$ ");
          svc::MSGINT(cst);
          svc::MSGUSE(2);
          fail(cst);
        }
      } else {
        text = " RETRACK ERROR = " + dov::I(rst, 5);
      }
      l = row(i, node.type, node.index, r, text);
      if (node.type < 1) l[11] = l[19] = '?';
    }
    emit(i, l);
  }
  if (unit >= 1) {
    on_unit(dash);
  } else {
    svc::MSGPUT(dash);
    svc::MSGUSE(0);
  }
}

}  // namespace res
