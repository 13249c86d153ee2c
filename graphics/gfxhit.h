// Hit search in stored pictures: the display-file layer reads the stored segments of a device
// window, highest priority first, and tests every primitive inside a named group against the
// hit area (a box around the hit point, or the hit polygon moved to it). The first primitive
// that qualifies ends the search with the hit words: the segment, then the names of the groups
// around it, outermost first. The search is called through DFLDRV: code 9 takes a batch of hit
// polygon points, code 5 starts a search, code 7 continues it from the last hit.
//
// All coordinates are display-file units (NDC times 8192) with the segment's displacement
// added, held in 64 bits so that displaced long positions cannot overflow.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

namespace gfx {

inline constexpr int kHitLevels = 9;   // nesting levels with a slot of their own

enum class HitMode { aperture, crossing, containment, group };

struct HitPoint {
  std::int64_t x = 0, y = 0;
};

// The edges of the box of a search.
struct HitBox {
  std::int64_t left = 0, right = 0, bottom = 0, top = 0;
};
// Outcode of a point against BOX: 1 left, 8 right, 2 below, 4 above.
[[nodiscard]] inline int outcode(const HitBox& box, std::int64_t x, std::int64_t y) {
  const int h = x < box.left ? 1 : x > box.right ? 8 : 0;
  return h | (y < box.bottom ? 2 : y > box.top ? 4 : 0);
}

struct HitState {
  // The hit polygon, 1-based: points 1..n and the closing point n + 1 (count = n + 1).
  std::vector<std::int64_t> px = std::vector<std::int64_t>(1), py = std::vector<std::int64_t>(1);
  int count = 0;
  std::int64_t xmin = 10000, xmax = -10000, ymin = 10000, ymax = -10000;
  std::int64_t ox = 0, oy = 0;   // the hit point the polygon was last moved to

  // The search.
  HitMode mode = HitMode::aperture;
  std::int64_t cx = 0, cy = 0, hx = 0, hy = 0;   // the box: centre and half sizes
  HitBox box;                                    // and its edges
  HitPoint reference;            // crossing parity point: the hit point, or the first vertex
  int window = 0;                // the device window searched
  int hit_block = 0, hit_pos = 0, last_hit = 0;   // the segment and record of the last hit
  std::array<std::int32_t, 10> words{};
  int count_words = 0;
  std::array<bool, kHitLevels + 1> clean{}, inside{};   // per level 1..9
  int segments_tested = 0;       // segments tested by the last search call
};
HitState& HS();
void hit_reset_for_tests();

// DFLDRV code 9: a batch of hit polygon points from DRVIW(3..).
void hit_polygon_batch();
// DFLDRV code 5 (start) and 7 (continue): the hit words in DRVIW(1..10).
void DFLHIT(int function_code);
// The visit's routine for one segment: -1 stops the visit (a hit, or a record the test does
// not accept), 1 goes on.
int DFLHSG(int block, int pos);
// Tests the segment set up for reading; answers the nesting depth at a hit, 0 when the
// segment ended without one, -1 for a record the test does not accept.
int DFLHTS(std::int64_t dx, std::int64_t dy, std::array<std::int32_t, kHitLevels + 1>& path,
           int& depth, bool continuing);
// Outcode of a point against the box of the search.
[[nodiscard]] int DFLOUT(std::int64_t x, std::int64_t y);
// Point in the hit polygon by crossing parity.
[[nodiscard]] bool DFLPIP(std::int64_t x, std::int64_t y);
// Flips PARITY when the edge (x1, y1)-(x2, y2) crosses the ray right of the reference point.
void DFLCRS(std::int64_t x1, std::int64_t y1, std::int64_t x2, std::int64_t y2, int& parity);
// Whether the line piece crosses an edge of the hit polygon.
[[nodiscard]] bool DFLXPL(std::int64_t x1, std::int64_t y1, std::int64_t x2, std::int64_t y2);
// The arc around C from S to E (DIRECTION 0 counter-clockwise, else from E to S): 1 when it
// qualifies (touches the box, crosses or lies in the polygon), 0 otherwise.
[[nodiscard]] int DFLARC(HitPoint c, HitPoint s, HitPoint e, int direction);

}  // namespace gfx
