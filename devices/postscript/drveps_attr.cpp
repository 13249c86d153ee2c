// The line attributes of the PostScript driver. A request is kept as requested; EPSATT writes
// it and makes it the last written, which a new page forgets (EPSPAG), so that every page states
// its own attributes.
#include "devices/postscript/drveps_attr.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "devices/postscript/drveps.h"
#include "devices/postscript/drveps_fill.h"
#include "devices/postscript/drveps_path.h"
#include "devices/postscript/epsstate.h"

namespace dev {
namespace {

// Writes the requested colour as grey or as red, green and blue.
void write_colour() {
  EpsState& s = eps_state();
  const int c = s.colour_req;
  if (s.colour) {
    EPSREA(s.rgb[c].r / 255.0f, 2);
    EPSREA(s.rgb[c].g / 255.0f, 2);
    EPSREA(s.rgb[c].b / 255.0f, 2);
    EPSPUT("RGB^");
  } else {
    // The weights 30, 59 and 11 add up to 100, so white is 25500 and comes out as 1; pure red is
    // 7650, or 0.3.
    EPSREA(s.grey[c] / 25500.0f, 3);
    EPSPUT("Gv^");
  }
}

}  // namespace

// Writes attribute KIND: 1 colour, 2 line type, 3 line width.
void EPSATT(int kind) {
  // The setters call EPSEND first, so that points already buffered are drawn with the old
  // attribute.
  EpsState& s = eps_state();
  if (kind == 1) {
    s.colour_last = s.colour_req;
    write_colour();
  } else if (kind == 2) {
    const int t = s.ltype_req;
    // Line type 2 needs cap 1: it is set on entering the type and the requested cap is put back on
    // leaving it. With cap 1 requested there is nothing to switch.
    if (s.cap != 1) {
      if (s.ltype_last == 2) {
        eps_digit(s.cap);
        EPSPUT(" SlC^");
      } else if (t == 2) {
        EPSPUT("1 SlC^");
      }
    }
    if (t <= 2 && s.ltype_last > 2) {
      EPSPUT("Lt1^");
    } else if (t > 2) {
      // Type 6 is pattern 4 at half the dash unit: at scale 1.0 it sends 15 where type 4 sends 30.
      const bool half = t == 6;
      eps_digit(half ? 4 : t);
      EPSCHR(' ');
      EPSINT(static_cast<std::int64_t>(s.dash_req * (half ? 15 : 30) + 0.5f));
      EPSPUT("Ldef^");
    }
    s.ltype_last = t;
    s.dash_last = s.dash_req;
  } else if (kind == 3) {
    s.width_last = s.width_req;
    EPSREA(s.width_req, 2);
    EPSPUT("SlW^");
  }
}

void EPSCOL(int first, gfx::Words rgb) {
  EpsState& s = eps_state();
  if (first < 0 || first > 255) return;
  // An incomplete last triple is ignored, and entries past 255 are cut off: 7 words from index 254
  // fill 254 and 255.
  const int last = std::min(first + static_cast<int>(rgb.size()) / 3 - 1, 255);
  for (int i = first; i <= last; ++i) {
    const std::size_t base = 3 * static_cast<std::size_t>(i - first);
    s.rgb[i] = Rgb{rgb[base], rgb[base + 1], rgb[base + 2]};
    s.grey[i] = 30 * s.rgb[i].r + 59 * s.rgb[i].g + 11 * s.rgb[i].b;
  }
  eps_patterns_unsent();   // they are sent again in the new colours
  // The index in use is unchanged but its colour may not be, so the colour is written again.
  if (s.colour_last >= first && s.colour_last <= last) {
    s.colour_last = kUnwritten;
    EPSEND();
    EPSATT(1);
    EPSFLU();
  }
}

void eps_segment_begin(int) {
  EpsState& s = eps_state();
  EPSTRF();
  s.width_req = s.width_base;
  s.ltype_req = 1;
  // The dash scale is not compared here, as type 1 does not use it.
  s.dash_req = 1.0f;
  s.colour_req = 1;
  if (s.colour_req != s.colour_last) EPSATT(1);
  if (s.ltype_req != s.ltype_last) EPSATT(2);
  if (s.width_req != s.width_last) EPSATT(3);
  s.kind = -1;
  s.segments = 0;
}

void eps_segment_end() {
  EPSEND();
  EPSFLU();
}

void eps_line_type(int type) {
  EpsState& s = eps_state();
  s.ltype_req = type <= 9 && type >= 0 ? type : 1;
  if (s.ltype_req != s.ltype_last) {
    EPSEND();
    EPSATT(2);
  }
}

void eps_line_width(int index) {
  EpsState& s = eps_state();
  // Both branches meet at the base width: with base 1.5, index 64 gives 0.75, 128 gives 1.5 and
  // 255 gives 12.
  const float w = index < 128 ? std::max(0.01f, index * s.width_base / 128)
                              : s.width_base + (index - 128) * (12 - s.width_base) / 127;
  s.width_req = w;
  // The comparison is with the width last written, so small steps add up: from 1.5, index 120
  // (about 1.41) writes nothing, but 119 (about 1.39) does.
  if (std::fabs(w - s.width_last) > 0.1f) {
    EPSEND();
    EPSATT(3);
  }
}

void eps_width_tenths(int tenths) {
  EpsState& s = eps_state();
  // Zero asks for the thinnest line, 0.01, and 10 for the base width itself.
  s.width_req = tenths == 0 ? 0.01f : tenths / 10.0f * s.width_base;
  if (s.width_req != s.width_last) {
    EPSEND();
    EPSATT(3);
  }
}

void eps_dash_scale(int tenths) {
  EpsState& s = eps_state();
  s.dash_req = tenths == 0 ? 1.0f : tenths / 10.0f;
  // For types up to 2 the scale is only kept; EPSATT sends it when a dashed type is chosen later.
  if (s.ltype_req > 2 && s.dash_req != s.dash_last) {
    EPSEND();
    EPSATT(2);
  }
}

void eps_colour(int index) {
  EpsState& s = eps_state();
  // The fallback to 1 also keeps the index within the colour tables that write_colour reads.
  s.colour_req = index >= 0 && index <= 255 ? index : 1;
  if (s.colour_req != s.colour_last) {
    EPSEND();
    EPSATT(1);
  }
}

}  // namespace dev
