// The screen menu's panels: the prompt, the pick label, the buttons and the alternatives, drawn
// as segments whose entries a pick finds, and the button table they show.
#include "pictures/picmnu_state.h"

namespace pic {

using namespace menu_detail;

namespace menu_detail {

// Selects window WIN, clears it and gives it its own coordinates.
Panel open_window(int win, bool clear) {
  gfx::SELDWI(win);
  // PCKLAB passes false, because its label is drawn beside a prompt that has to stay.
  if (clear) gfx::CLRDWI(win);
  Panel p;
  // MNUSIZ is given no window number, so the window has to be selected before it is called.
  MNUSIZ(p.w, p.h, p.unit, p.px, p.py);
  // The same box serves as window and viewport, so the panels draw directly in the units that
  // MNUSIZ returned.
  const std::array<float, 4> box = {0, p.w, 0, p.h};
  gfx::WINDW(box);
  gfx::VPORT(box);
  // The panels are kept, so that a pick finds their entries.
  gfx::RETAIN(1);
  return p;
}

// Begins the segment of a panel with its entries detectable: the detectability of primitives
// is a setting inside an open segment, so it follows the begin.
void begin_panel(int segment) {
  gfx::BGNPIC(segment);
  gfx::LPSCTL(1);
}

// Drawing or searching the panels is bracketed by menu_buffer(0) and menu_buffer(1); a path that
// leaves in between has to switch back itself, as the early return in MNUALT does. Without
// buffer_flag both calls do nothing.
void menu_buffer(int which) {
  if (g_menu.buffer_flag != 0) gfx::SELBUF(g_menu.buffers[static_cast<std::size_t>(which)]);
}

void frame(const Panel& p) {
  const PictureState& s = state();
  MNUFRM(0, p.w, p.h, 0, 1, s.menu_colours[0], s.menu_colours[1], s.menu_colours[2]);
}

// The two nested names are what a pick returns: GPIMNU reads the outer one as the kind of element
// and the inner one as its number. Each needs its own ENDNAM.
void entry(int id, int number, int row, std::string_view text, int style, float rowh,
           float yoff) {
  gfx::BGNNAM(id);
  gfx::BGNNAM(number);
  MNUTXT(row, text, style, rowh, yoff);
  gfx::ENDNAM();
  gfx::ENDNAM();
}

// The width of TEXT on one line under the current text settings.
float text_width(const std::string& text) {
  float width = 0;
  int lines = 0;
  gfx::DATCXC(text + "@.", width, lines);
  return width;
}

// The end of TYPED that fits after PROMPT and its blank up to RIGHT: a typed line longer than
// the input box scrolls, so that its end, where the next character goes, stays in view. A
// prompt that leaves no room keeps the whole line.
std::string_view typed_in_view(std::string_view prompt, std::string_view typed, float right) {
  const std::string head = std::string(trimmed(prompt)) + " ";
  // These two tests prepare the search below: the whole line does not fit, but its last character
  // alone does. A line of one character never gets past them, so high starts at 1 or more.
  if (typed.empty() || text_width(head + std::string(typed)) <= right) return typed;
  if (text_width(head + std::string(typed.substr(typed.size() - 1))) > right) return typed;
  // The fewest characters dropped from the front: the width only shrinks as more go.
  std::size_t low = 1, high = typed.size() - 1;
  // The cut at high always fits. With 10 characters and room for 4, low and high start at 1 and 9;
  // 5 is too wide, 7 fits, 6 fits, and the last 4 characters are returned.
  while (low < high) {
    const std::size_t mid = (low + high) / 2;
    if (text_width(head + std::string(typed.substr(mid))) <= right) {
      high = mid;
    } else {
      low = mid + 1;
    }
  }
  return typed.substr(low);
}

// The two prompt lines and, when asked, the input box after the prompt.
void prompt_window(std::string_view first, std::string_view prompt, std::string_view typed,
                   bool box, int segment) {
  const Panel p = open_window(kPromptWindow, true);
  g_label = false;  // the label went with the window
  begin_panel(segment);
  // The character size is set before any width is measured, since typed_in_view and DATCXC work
  // with the current text settings.
  MNUCSZ(kMenuCharacterMm);
  SETCLR(state().menu_colours[3]);
  std::string line1(trimmed(first));
  if (line1.empty()) line1 = " ";
  std::string line2(trimmed(prompt));
  // The typed text stays left of the input box's right edge (also where no box is drawn: the
  // pick label takes the window's right quarter).
  const float box_right = 0.75F * p.w;
  // The margin of two px keeps the text off the right edge of the box.
  if (!typed.empty()) line2 += " " + std::string(typed_in_view(prompt, typed, box_right - 2 * p.px));
  move(0, p.h / 2);
  gfx::CHARC(line1 + "@N" + line2 + "@.");
  if (box) {
    float x0 = 0;
    int lines = 0;
    // Measures the prompt with its blank, so that the box begins where the typed text begins.
    gfx::DATCXC(std::string(trimmed(prompt)) + " @.", x0, lines);
    const float x1 = box_right;
    const float height = p.h / 2 - 2 * p.py;
    const float top = p.h / 2 - 0.1F * height;
    // The terms cancel to 2 * p.py above the lower edge of the window. With p.h 20 and p.py 0.5
    // the height is 9, the top 9.1 and the bottom 1.
    const float bottom = top - height + 0.1F * height;
    // A prompt that reaches the right limit leaves no width, and no box is drawn.
    if (x1 > x0) {
      // Left and top edges take one colour, right and bottom the other; with the start colours
      // that is dark gray against light gray, which makes the box look sunken.
      SETCLR(state().menu_colours[2]);
      move(x0, bottom);
      draw(x0, top);
      draw(x1, top);
      SETCLR(state().menu_colours[1]);
      draw(x1, bottom);
      draw(x0, bottom);
    }
  }
  gfx::ENDPIC();
  // Each panel hands the selection back to the picture window, so that later drawing does not land
  // in a panel.
  gfx::SELDWI(kPictureWindow);
}

}  // namespace menu_detail

// ---- Panels ----

void SYSBUT(std::string_view name, int ident) {
  MenuState& m = g_menu;
  if (m.nbuttn >= kMaxButtons) {
    svc::MSGPUT("NO MORE THAN 60 MENU BUTTONS: THE BUTTON IS REFUSED");
    svc::MSGUSE(2);
    return;
  }
  const auto k = static_cast<std::size_t>(m.nbuttn++);
  // Type 1 is a built-in button without learned lines. For the LEARN button the sign is turned
  // negative while a recording runs.
  m.buttyp[k] = 1;
  m.butid[k] = ident;
  m.butnam[k] = fixed(name, kButtonNameLength);
  m.butfst[k] = 0;
  m.butnln[k] = 0;
}

bool LRNBUT(std::string_view name, std::span<const std::string> lines, int n) {
  MenuState& m = g_menu;
  n = std::clamp(n, 0, static_cast<int>(lines.size()));
  // Both limits are checked before anything is stored, so a refused button leaves the table and
  // the learned lines untouched.
  if (m.nbuttn >= kMaxButtons || m.nlrnln + n > kMaxLearnLines) {
    svc::MSGPUT(m.nbuttn >= kMaxButtons ? "NO MORE THAN 60 MENU BUTTONS: THE BUTTON IS REFUSED"
                                        : "NO ROOM FOR MORE LEARNED LINES: THE BUTTON IS REFUSED");
    svc::MSGUSE(2);
    return false;
  }
  const auto k = static_cast<std::size_t>(m.nbuttn++);
  // The type decides the place: MNUBTN draws type 2 below the built-in buttons and type 3 in the
  // bar window.
  m.buttyp[k] = m.nbutpr == 0 ? 2 : 3;
  m.butid[k] = kLearnButtonId;
  m.butnam[k] = fixed(name, kButtonNameLength);
  // Counted from 1, as play_button expects. With 5 lines stored and 3 new ones, butfst is 6, the
  // lines go to indices 5 to 7 and nlrnln becomes 8.
  m.butfst[k] = m.nlrnln + 1;
  m.butnln[k] = n;
  for (int i = 0; i < n; ++i)
    m.lrnlin[static_cast<std::size_t>(m.nlrnln + i)] =
        fixed(lines[static_cast<std::size_t>(i)], kLearnLineLength);
  m.nlrnln += n;
  return true;
}

void MNUBTN() {
  const MenuState& m = g_menu;
  const PictureState& s = state();
  menu_buffer(0);
  {
    const Panel p = open_window(kButtonWindow, true);
    begin_panel(kButtonSegment);
    gfx::IDEN();
    MNUCSZ(kMenuCharacterMm);
    frame(p);
    float yoff = 0;
    int row = 1;
    MNUTXT(row, "View:", 36, p.rowh(), yoff);
    for (int k = 0; k < m.nbuttn; ++k) {
      const auto i = static_cast<std::size_t>(k);
      // The LEARN button opens a second group. After the heading and three buttons in rows 1 to 4,
      // the separator takes row 5, the heading row 6 and the button row 7.
      if (m.butid[i] == kLearnId) {
        ++row;
        MNUSEP(row, p.rowh(), yoff);
        ++row;
        MNUTXT(row, "Misc:", 36, p.rowh(), yoff);
      }
      if (m.buttyp[i] == 1 || m.buttyp[i] == -1)
        entry(m.butid[i], k + 1, ++row, m.butnam[i], m.buttyp[i] == 1 ? 2 : 3, p.rowh(), yoff);
    }
    for (int k = 0; k < m.nbuttn; ++k) {
      const auto i = static_cast<std::size_t>(k);
      if (m.buttyp[i] == 2) entry(m.butid[i], k + 1, ++row, m.butnam[i], 2, p.rowh(), yoff);
    }
    gfx::ENDPIC();
    gfx::PRIPIC(kButtonSegment, 10);
    gfx::LPSPIC(kButtonSegment, 1);
  }
  {
    const Panel p = open_window(kBarWindow, true);
    begin_panel(kBarSegment);
    gfx::IDEN();
    MNUCSZ(kMenuCharacterMm);
    frame(p);
    // A prompt starting with # is also the one at which GPIMNU begins a new line of a recording.
    const int style = !m.prmtxt.empty() && m.prmtxt[0] == '#' ? 2 : 34;
    int row = 0;
    for (int k = 0; k < m.nbuttn; ++k) {
      const auto i = static_cast<std::size_t>(k);
      if (m.buttyp[i] == 3) entry(m.butid[i], k + 1, ++row, m.butnam[i], style, p.rowh(), 0);
    }
    gfx::ENDPIC();
    gfx::PRIPIC(kBarSegment, 10);
    gfx::LPSPIC(kBarSegment, 1);
  }
  (void)s;
  menu_buffer(1);
  gfx::SELDWI(kPictureWindow);
}

void MNUPRM(std::string_view line, int ntyped, int segment) {
  // A count beyond the line is cut to its length and a negative one counts as 0.
  const std::string_view typed = line.substr(0, std::min<std::size_t>(line.size(),
                                                                      std::max(ntyped, 0)));
  // The input box appears only while nothing is typed; MNUINP, used during typing, asks for it
  // always.
  prompt_window(g_menu.cmdtxt, g_menu.prmtxt, typed, ntyped <= 0, segment);
}

void MNUINP(std::string_view context, std::string_view prompt, std::string_view line, int ntyped,
            int segment) {
  const std::string_view typed = line.substr(0, std::min<std::size_t>(line.size(),
                                                                      std::max(ntyped, 0)));
  prompt_window(context, prompt, typed, true, segment);
}

void PCKLAB(std::string_view text) {
  const Panel p = open_window(kPromptWindow, false);
  // The window is not cleared here, so an earlier label has to be deleted first. g_label tells
  // whether one exists; prompt_window resets it when it clears the window.
  if (g_label) gfx::DELPIC(kLabelSegment);
  begin_panel(kLabelSegment);
  g_label = true;
  SETCLR(state().menu_colours[0]);
  const float x0 = 0.75F * p.w + 2 * p.px;
  const std::array<float, 4> x = {x0, p.w, p.w, x0};
  const std::array<float, 4> y = {0, 0, p.h, p.h};
  // The filled rectangle covers the right quarter, which the typed text and its box leave free.
  gfx::POLY(x, y, 4, 1);
  SETCLR(state().menu_colours[3]);
  MNUCSZ(kMenuCharacterMm);
  move(0.75F * p.w, p.h / 2);
  gfx::CHARC(std::string(text) + "@.");
  gfx::ENDPIC();
  gfx::SELDWI(kPictureWindow);
}

// Fills order with indices and leaves the names in place; order needs room for n entries. Ordinary
// names come first by alphabet, then the four command words by rank: EXIT, LINE, END, ARC gives 3,
// 1, 2, 0.
void ranked_order(std::span<const std::string> names, int n, std::span<int> order) {
  const auto rank = [](const std::string& text) {
    const std::string_view t = trimmed(text);
    if (t == "END") return 1;
    if (t == "#") return 2;
    if (t == "DELETE") return 3;
    if (t == "EXIT") return 4;
    return 0;
  };
  for (int i = 0; i < n; ++i) order[static_cast<std::size_t>(i)] = i;
  std::stable_sort(order.begin(), order.begin() + n, [&](int a, int b) {
    const std::string& ta = names[static_cast<std::size_t>(a)];
    const std::string& tb = names[static_cast<std::size_t>(b)];
    const int ra = rank(ta), rb = rank(tb);
    if (ra != rb) return ra < rb;
    // Equal names compare as equivalent, and the stable sort keeps them in list order.
    return fixed(ta, 30) < fixed(tb, 30);
  });
}


void ANSBEG() {
  MenuState& m = g_menu;
  if (m.mnuopn == 0) return;
  begin_panel(kAlternativesSegment);
  // nanswr is the number the next answer will get, one more than the answers stored. GPIMNU
  // therefore accepts only picks below it.
  m.nanswr = 1;
  state().alternatives_segment = 1;
  gfx::IDEN();
  gfx::CLICTL(0);
  MNUCSZ(kMenuCharacterMm);
}

void ANSNAM(std::string_view text, int length) {
  MenuState& m = g_menu;
  // Cleared first, so that when the answer table is full the matching ANSEND closes nothing; the
  // text is then drawn but cannot be picked.
  g_names_open = false;
  if (m.mnuopn == 0 || m.nanswr > kMaxAlternatives) return;
  const std::string_view t = text.substr(0, std::clamp<std::size_t>(length, 0, text.size()));
  // This is the line GPIMNU returns for a pick of this number, which may differ from the text
  // shown in the panel.
  m.anstxt[static_cast<std::size_t>(m.nanswr - 1)] = fixed(t, 30);
  gfx::BGNNAM(kAnswerId);
  gfx::BGNNAM(m.nanswr);
  ++m.nanswr;
  g_names_open = true;
}

void ANSEND() {
  if (g_menu.mnuopn == 0 || !g_names_open) return;
  gfx::ENDNAM();
  gfx::ENDNAM();
  g_names_open = false;
}

void ANSFIN() {
  if (g_menu.mnuopn == 0) return;
  gfx::ENDPIC();
  gfx::PRIPIC(kAlternativesSegment, 10);
  gfx::LPSPIC(kAlternativesSegment, 1);
}

void ANSVIS() {
  if (g_menu.mnuopn == 0) return;
  gfx::VISPIC(kAlternativesSegment, 1);
}

void MNUALT() {
  MenuState& m = g_menu;
  if (m.mnuopn == 0) return;
  menu_buffer(0);
  const Panel p = open_window(kAlternativesWindow, true);
  // The segment counts as gone from here on; only ANSBEG sets it again, so the early return below
  // leaves it at 0.
  state().alternatives_segment = 0;
  if (m.expflg == 0 && m.altflg == 0) {
    menu_buffer(1);
    gfx::SELDWI(kPictureWindow);
    return;
  }
  m.mnuopn = 2;
  ANSBEG();
  frame(p);
  const float rowh = p.rowh();
  float yoff = 0;
  int row = 1;
  const auto pickable = [&](std::string_view answer, std::string_view shown, int style) {
    ANSNAM(answer, static_cast<int>(answer.size()));
    MNUTXT(row, shown, style, rowh, yoff);
    ANSEND();
    ++row;
  };
  if (m.expflg != 0) {
    MNUTXT(row, "Give " + std::string(trimmed(m.expknd)), 4, rowh, yoff);
    row = 2;
    if (m.altcur == 0) {
      const std::string_view def = trimmed(m.expdef);
      if (!def.empty()) {
        // The answer is handed over as it stands, while the panel shows it from its first
        // character that is not blank.
        const std::size_t lead = def.find_first_not_of(' ');
        pickable(def, def.substr(lead), 11);
      } else {
        // A blank default would be invisible, so it is shown in quotes; picking it answers with
        // one blank.
        pickable(" ", "' '", 11);
      }
    }
  }
  if (m.altflg != 0) {
    const std::string_view def = trimmed(m.altdef);
    if (m.altdsh != 0 && !def.empty()) pickable(def, def, m.altcur == 0 ? 11 : 12);
    std::array<int, kMaxAlternatives> order{};
    const int n = std::clamp(m.altcnt, 0, kMaxAlternatives);
    if (m.altsrt != 0) {
      ranked_order(m.altnam, n, order);
    } else {
      for (int i = 0; i < n; ++i) order[static_cast<std::size_t>(i)] = i;
    }
    for (int j = 0; j < n; ++j) {
      const int i = order[static_cast<std::size_t>(j)];
      const std::string_view text = trimmed(m.altnam[static_cast<std::size_t>(i)]);
      if (m.altmrk[static_cast<std::size_t>(i)] == 0) {
        // altcur counts positions in the list as GPIALT received it, so it is compared with the
        // original index i and not with the sorted place j. The default stays marked wherever
        // sorting puts it.
        pickable(text, text, i + 1 == m.altcur ? 1 : 2);
      } else {
        // A marked alternative is drawn without names, so a pick does not find it.
        MNUTXT(row++, text, 34, rowh, yoff);
      }
    }
  }
  // The bottom entry: the default.
  std::string bottom;
  bool bottom_pickable = false;
  if (m.altflg != 0 && m.altcur >= 1 && m.altcur <= m.altcnt) {
    bottom = std::string(trimmed(m.altnam[static_cast<std::size_t>(m.altcur - 1)]));
    bottom_pickable = true;
  } else if (m.altcur == 0 && m.altdsh != 0 && !trimmed(m.altdef).empty()) {
    bottom = std::string(trimmed(m.altdef));
    bottom_pickable = true;
  }
  // The names enclose the bottom entry only when there is a default; picking it then returns that
  // default like the entry higher up.
  if (bottom_pickable) ANSNAM(bottom, static_cast<int>(bottom.size()));
  MNUTXT(-row, "", 2, rowh, yoff);
  if (bottom_pickable) ANSEND();
  ANSFIN();
  ANSVIS();
  menu_buffer(1);
  gfx::SELDWI(kPictureWindow);
}

}  // namespace pic
