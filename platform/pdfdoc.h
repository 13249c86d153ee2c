// Printed documents: numbered PDF files "<STEM>-<nnn>.pdf" in the working folder, A4 pages at
// 600 dots per inch, drawn in page pixels (4961 x 7016, y downward from the top-left corner,
// colours 0xRRGGBB) with the same Cairo drawing as the screen. A document is created (its file
// made at once, never over an existing one), drawn on page by page and finished; one nothing
// was drawn on can be abandoned instead, which removes its file. Failures are errno values:
// the creation's, and at the finish the first write error of the document's life.
//
//   CLOSED --create: next free number, file made--> OPEN on page 1
//   OPEN --end_page: the page is closed--> OPEN on the next page (not written until drawn on,
//                                          unless it is the document's only page)
//   OPEN --finish: 0 or the errno; file kept--> CLOSED
//   OPEN --abandon: file removed--> CLOSED        (the destructor finishes an open document)
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "platform/screen.h"

namespace plat {

inline constexpr int kPageDpi = 600;
inline constexpr int kPageWidthMm = 210, kPageHeightMm = 297;
inline constexpr int kPageWidthPx = 4961, kPageHeightPx = 7016;

// "<STEM>-<nnn>.pdf" numbered one above the highest such file in FOLDER (three digits, more
// past 999).
[[nodiscard]] std::string next_document_name(std::string_view stem,
                                             const std::string& folder = ".");

class PdfDocument {
 public:
  PdfDocument();
  // Creates the next numbered document of STEM in the working folder; ERR 0, or the errno of
  // the failure (the document is then not open).
  [[nodiscard]] static PdfDocument create(std::string_view stem, int& err);
  PdfDocument(const PdfDocument&) = delete;
  PdfDocument& operator=(const PdfDocument&) = delete;
  PdfDocument(PdfDocument&& other) noexcept;
  PdfDocument& operator=(PdfDocument&& other) noexcept;
  ~PdfDocument();

  [[nodiscard]] bool is_open() const;
  // The file's name ("" when never created).
  [[nodiscard]] const std::string& path() const;
  // Pages closed so far, and whether anything was drawn on the page at hand.
  [[nodiscard]] int pages_ended() const;
  [[nodiscard]] bool page_drawn() const;

  void end_page();
  // Writes the rest and closes: 0, or the errno of the first write error (EIO when the writer
  // failed in another way).
  [[nodiscard]] int finish();
  // Closes and removes the file.
  void abandon();

  // Drawing on the page at hand (nothing when the document is not open).
  void polyline(const int* x, const int* y, int n, std::uint32_t colour, int width, Dash dash);
  void polygon(const int* x, const int* y, int n, std::uint32_t fill, std::uint32_t outline);
  // N pixels of a row from (X, Y) to the right.
  void pixels(int x, int y, const std::uint32_t* colours, int n);
  void arc(int x, int y, int side, double start, double extent, std::uint32_t colour, int width);
  // Draws (when DRAW) TEXT (Latin-1) with its baseline starting at (X, Y), turned ANGLE degrees
  // counter-clockwise; answers its width in page pixels (also when not open).
  double text(const ScreenFont& font, std::string_view latin1, double x, double y, double angle,
              std::uint32_t colour, bool draw);
  // The font's ascent in page pixels.
  [[nodiscard]] static double font_ascent(const ScreenFont& font);

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace plat
