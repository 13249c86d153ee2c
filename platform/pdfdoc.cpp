// PDF documents over Cairo's PDF surface, written through our own file (so the first write error
// is kept and reported at the finish). The context is scaled from page pixels (600 dots per
// inch) to PDF points once, at the creation.
//
// Rules that always hold:
//   1. A document's file was made by create (exclusively): nothing else is ever written over.
//   2. After a failed write the surface draws nothing more; finish reports the error.
#include "platform/pdfdoc.h"

#include <cairo-pdf.h>
#include <cairo.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <filesystem>

#include "platform/cairodraw.h"
#include "platform/fileops.h"
#include "platform/sysfile.h"

namespace plat {

namespace {

constexpr double kPointsPerPixel = 72.0 / kPageDpi;
constexpr int kCreateAttempts = 8;

cairo_status_t write_to_file(void* closure, const unsigned char* data, unsigned int length) {
  auto* file = static_cast<File*>(closure);
  if (file->error() != 0) return CAIRO_STATUS_WRITE_ERROR;
  return file->write(data, length) == 0 ? CAIRO_STATUS_SUCCESS : CAIRO_STATUS_WRITE_ERROR;
}

}  // namespace

std::string next_document_name(std::string_view stem, const std::string& folder) {
  return next_numbered_name(std::string(stem) + "-", ".pdf", 3, folder);
}

struct PdfDocument::Impl {
  File file;
  std::string path;
  cairo_surface_t* surface = nullptr;
  cairo_t* cr = nullptr;
  int pages_ended = 0;
  bool drawn = false;

  // Ends the surface and the file: the first write error, else the error of closing.
  int close() {
    int err = 0;
    if (cr != nullptr) {
      cairo_destroy(cr);
      cr = nullptr;
    }
    if (surface != nullptr) {
      cairo_surface_finish(surface);
      if (cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS) err = EIO;
      cairo_surface_destroy(surface);
      surface = nullptr;
    }
    const int file_err = file.is_open() ? file.close() : 0;
    return file_err != 0 ? file_err : err;
  }
  ~Impl() { (void)close(); }

  cairo_t* page() {
    drawn = true;
    return cr;
  }
};

PdfDocument::PdfDocument() : impl_(std::make_unique<Impl>()) {}
PdfDocument::PdfDocument(PdfDocument&& other) noexcept = default;
PdfDocument& PdfDocument::operator=(PdfDocument&& other) noexcept = default;
PdfDocument::~PdfDocument() = default;

PdfDocument PdfDocument::create(std::string_view stem, int& err) {
  PdfDocument doc;
  Impl& d = *doc.impl_;
  OpenMode mode;
  mode.write = mode.create = mode.exclusive = true;
  // Another process may take the same number between the look and the creation.
  for (int attempt = 0; attempt < kCreateAttempts; ++attempt) {
    d.path = next_document_name(stem);
    d.file = File::open(d.path, mode, err);
    if (err != EEXIST) break;
  }
  if (err != 0) return doc;
  d.surface = cairo_pdf_surface_create_for_stream(write_to_file, &d.file,
                                                  kPageWidthPx * kPointsPerPixel,
                                                  kPageHeightPx * kPointsPerPixel);
  d.cr = cairo_create(d.surface);
  cairo_scale(d.cr, kPointsPerPixel, kPointsPerPixel);
  if (cairo_status(d.cr) != CAIRO_STATUS_SUCCESS) {
    err = d.file.error() != 0 ? d.file.error() : ENOMEM;
    (void)d.close();
    (void)sys_unlink(d.path);
  }
  return doc;
}

bool PdfDocument::is_open() const { return impl_ && impl_->cr != nullptr; }
const std::string& PdfDocument::path() const {
  static const std::string none;
  return impl_ ? impl_->path : none;
}
int PdfDocument::pages_ended() const { return impl_ ? impl_->pages_ended : 0; }
bool PdfDocument::page_drawn() const { return impl_ && impl_->drawn; }

void PdfDocument::end_page() {
  if (!is_open()) return;
  cairo_show_page(impl_->cr);
  ++impl_->pages_ended;
  impl_->drawn = false;
}

int PdfDocument::finish() {
  if (!impl_) return 0;
  return impl_->close();
}

void PdfDocument::abandon() {
  if (!impl_ || impl_->path.empty()) return;
  const bool made = impl_->file.is_open();
  (void)impl_->close();
  if (made) (void)sys_unlink(impl_->path);
}

void PdfDocument::polyline(const int* x, const int* y, int n, std::uint32_t colour, int width,
                           Dash dash) {
  if (!is_open() || n < 1) return;
  draw::stroke_polyline(impl_->page(), x, y, n, colour, width, dash);
}

void PdfDocument::polygon(const int* x, const int* y, int n, std::uint32_t fill,
                          std::uint32_t outline) {
  if (!is_open() || n < 1) return;
  draw::fill_polygon(impl_->page(), x, y, n, fill, outline);
}

void PdfDocument::pixels(int x, int y, const std::uint32_t* colours, int n) {
  if (!is_open() || n < 1) return;
  cairo_t* cr = impl_->page();
  // Runs of one colour as rectangles.
  for (int i = 0; i < n;) {
    int j = i + 1;
    while (j < n && (colours[j] & 0xFFFFFF) == (colours[i] & 0xFFFFFF)) ++j;
    draw::set_source(cr, colours[i]);
    cairo_rectangle(cr, x + i, y, j - i, 1);
    cairo_fill(cr);
    i = j;
  }
}

void PdfDocument::arc(int x, int y, int side, double start, double extent, std::uint32_t colour,
                      int width) {
  if (!is_open() || side < 1) return;
  draw::stroke_arc(impl_->page(), x, y, side, start, extent, colour, width);
}

double PdfDocument::text(const ScreenFont& font, std::string_view latin1, double x, double y,
                         double angle, std::uint32_t colour, bool draw) {
  if (!draw || !is_open()) return draw::text_width(font, latin1);
  return draw::show_text(impl_->page(), font, latin1, x, y, angle, colour, true);
}

double PdfDocument::font_ascent(const ScreenFont& font) { return draw::font_ascent(font); }

}  // namespace plat
