// The prolog and pages of the PostScript driver. The bounding box of the trailer covers every
// page of the file: each mark extends it (extend_box) in device units; the trailer gives it in
// points, lower bounds rounded down and upper ones up.
#include "devices/postscript/drveps_page.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>
#include <string_view>

#include "devices/postscript/drveps.h"
#include "devices/postscript/drveps_fill.h"
#include "devices/postscript/drveps_text.h"
#include "devices/postscript/epsprolog.h"
#include "devices/postscript/epsstate.h"
#include "graphics/drvcom.h"

namespace dev {
namespace {

// An integer without its trailing blank (the comment lines).
void int_no_blank(std::int64_t v) {
  EPSINT(v);
  EpsState& s = eps_state();
  if (!s.buf.empty() && s.buf.back() == ' ') {
    s.buf.pop_back();
    s.column -= 1;
  }
}

// One line of the prolog.
void prolog_line(std::string_view text) {
  EPSPUT(text);
  EPSPUT("^");
}

}  // namespace

void EPSPRO() {
  EpsState& s = eps_state();
  auto answer = [](int selector) {
    std::string t = gfx::CRETXT(selector);
    if (t.size() > 40) t.resize(40);
    return t.empty() ? std::string("?") : t;
  };
  for (int line = 1; line <= kPrologLines; ++line) {
    if (s.colour && line >= kColourFirst && line <= kColourLast) {
      if (line == kColourFirst)
        for (std::string_view t : kPrologColour) prolog_line(t);
      continue;
    }
    switch (line) {
      case 3:
        EPSPUT("%%Creator: ");
        prolog_line(answer(1));
        break;
      case 4:
        EPSPUT("%%CreationDate: ");
        prolog_line(answer(5));
        break;
      case 5:
        EPSPUT("%%For: ");
        prolog_line(answer(2));
        break;
      case 11:
        EPSPUT("/PgSta{/qdag save def ");
        EPSINT(s.x0);
        EPSINT(s.landscape ? s.y0 + s.ph : s.y0);
        prolog_line(s.landscape ? "translate -90 rotate" : "translate");
        break;
      case 12:
        prolog_line(s.encapsulated ? kPrologMono[11]
                                   : "0.24 dup scale}def/PgEnd{qdag restore showpage}def");
        break;
      case 61:
        prolog_line(s.colour ? "/RGB{setrgbcolor}def" : kPrologMono[60]);
        break;
      case 93:
        EPSPUT("/PxR 300 ");
        EPSINT(static_cast<std::int64_t>(300 / s.s + 0.5f));
        prolog_line("div def");
        break;
      default:
        prolog_line(kPrologMono[line - 1]);
        break;
    }
  }
}

// Ends the page (V >= 0) and begins the next, or with 255 writes the trailer. A clear of a page
// that nothing was drawn on keeps it: the picture layer clears before every diagram, and each
// diagram should begin a page, not leave an empty one before it.
void EPSPAG(int v) {
  EpsState& s = eps_state();
  EPSEND();
  if (v >= 0 && v != 255 && !s.page_marked) return;
  s.page_marked = false;
  if (v >= 0) {
    EPSPUT("PgEnd^");
  } else {
    s.pages = 0;
  }
  if (v == 255) {
    EPSPUT("%%Trailer^Qd$End Qd$Ps restore^%%BoundingBox: ");
    float xmin = s.bxmin, ymin = s.bymin, xmax = s.bxmax, ymax = s.bymax;
    if (xmin > xmax || ymin > ymax) xmin = ymin = xmax = ymax = 0;  // nothing drawn: a point
    // Lower bounds round down, upper ones up, so that the box holds every mark. Points far off
    // any page are held at 2^50 points, so that no magnitude overflows the integers.
    auto lo = [](float v) {
      constexpr float kFar = 1125899906842624.0f;
      return static_cast<std::int64_t>(std::floor(std::clamp(0.24f * v, -kFar, kFar)));
    };
    std::int64_t llx, lly, urx, ury;
    if (s.landscape) {
      llx = s.x0 + lo(ymin);
      lly = s.y0 + s.ph - (lo(xmax) + 1);
      urx = s.x0 + lo(ymax) + 1;
      ury = s.y0 + s.ph - lo(xmin) + 1;
    } else {
      llx = s.x0 + lo(xmin);
      lly = s.y0 + lo(ymin);
      urx = s.x0 + lo(xmax) + 1;
      ury = s.y0 + lo(ymax) + 1;
    }
    EPSINT(llx);
    EPSINT(lly);
    EPSINT(urx);
    int_no_blank(ury);
    EPSPUT("^%%Pages: ");
    int_no_blank(s.pages);
    EPSPUT("^");
  } else {
    s.pages += 1;
    EPSPUT("%%Page: ? ");
    int_no_blank(s.pages);
    EPSPUT("^PgSta^");
    eps_digit(s.cap);
    EPSPUT(" SlC ");
    eps_digit(s.join);
    EPSPUT(" SlJ ");
    EPSREA(s.miter, 3);
    EPSPUT("SmL^");
    s.width_last = s.dash_last = kUnwritten;
    s.colour_last = kUnwritten;
    s.ltype_last = kUnwrittenLineType;
    eps_patterns_unsent();
    eps_text_page();
  }
  EPSFLU();
}

}  // namespace dev
