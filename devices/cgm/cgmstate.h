// The run-wide state of the metafile driver, shared by its files: the entry, open and settings
// (drvcgm), the header and pictures (drvcgm_picture), the attribute elements (drvcgm_attr) and
// the drawing (drvcgm_draw). Only the metafile driver's own files include it.
#pragma once

#include <array>
#include <vector>

#include "devices/cgm/cgmelm.h"
#include "devices/viewmap.h"

namespace dev::cgm {

inline constexpr int kMostColour = 255;
inline constexpr int kUserPatterns = 8;
inline constexpr int kGeneratedPatterns = 24;

// Element classes.
namespace el {
inline constexpr int kDelimiter = 0, kDescriptor = 1, kPicture = 2, kControl = 3, kPrimitive = 4,
                     kAttribute = 5;
}

struct Rgb {
  int r = 0, g = 0, b = 0;
};

// The attribute keys; each names one attribute element.
enum class Att { IPLTYP, CLWIDT, IPLCOL, IMKTYP, CMARSZ, IMKCOL, IFONTC, ILANGC, ITXCOL, IFAIS,
                 IFACI, IHTCH, IPATT };

// The values last sent in the picture: the metafile's defaults, except the colours and the
// line width, which no value matches, so that each picture states its first colour of every
// kind and its first line width (a drawing program that does not take colour index 1 as the
// initial colour, or 1.0 as the initial line width, still draws what was meant).
inline constexpr int kUnsentColour = -1;
inline constexpr float kUnsentWidth = -1.0f;
struct Sent {
  int line_type = 1, line_colour = kUnsentColour;
  float line_width = kUnsentWidth;
  int marker_type = 3, marker_colour = kUnsentColour;
  float marker_size = -1.0f;
  int font = 1, text_colour = kUnsentColour, charset = 1, fill_colour = kUnsentColour, style = 1,
      hatch = 1, pattern = 1;
  float char_height = -1.0f, expansion = 1.0f, spacing = 0.0f;
  std::array<float, 4> orientation{0, 1, 1, 0};   // up x, up y, base x, base y
  int pattern_columns = -1, pattern_rows = -1;
};


struct CgmState {
  // Output.
  int encoding = cgm::kCharacter;
  int output = -1;
  bool metric = false, write_extent = true;
  int status = 0;
  int language = 1;
  bool inverse_defaults = false;   // device option 8: colours 0 and 1 swapped
  bool one_colour = false;         // device option 9: default colours 2 to 7 are colour 1

  // Page.
  float width = 1.42f, height = 1.0f, u = 1.0f;
  int columns = 512, rows = 512;
  float cell_w = 0, cell_h = 0;

  // Mapping: the library's unit square onto U.
  ViewMap map;

  // Positions in VDC.
  float cx = 0, cy = 0, ax = 0, ay = 0, bx = 0, by = 0;
  int pending_move = 0;            // 0 none, 1 after text, 2 move pending

  std::vector<std::array<float, 2>> line;   // the pending polyline
  std::vector<std::array<float, 2>> fill;   // vertices of the open fill area
  bool polygon_open = false;

  // Requested attributes.
  int line_code = 1, cgm_line_type = 1, colour = 1;
  float line_width = 1.0f, marker_size = 0.003f;
  float text_w = 0, text_h = 0;
  int charset = 1, font = 1;
  int hatch_mode = 0, pattern_base = 0;

  Sent sent;

  // Patterns.
  std::array<std::array<int, 2>, kUserPatterns + 1> user_size{};   // columns, rows by pattern
  std::array<int, kGeneratedPatterns + 1> pair_loaded{};          // -1 none
  bool pattern_open = false;       // a user pattern's cells are still coming
  int pattern_cells_left = 0;

  Rgb background{};
  int pictures = 0;
  bool picture_open = false, ended = false, opened = false;
  bool drawn = false;              // a primitive was drawn in the open picture
};
// The metafile driver's one run-wide state.
CgmState& state();

}  // namespace dev::cgm
