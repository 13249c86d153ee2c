// Line and record layouts of the sequential forms (resseq.h).
#include "results/resseq.h"

#include <algorithm>
#include <bit>
#include <cstring>

#include "dov/dovpar.h"
#include "platform/edit.h"
#include "platform/recio.h"

namespace res::seq {
namespace {

// Appends the bytes of V lowest first whatever the host order, so a results file reads the same on
// each machine; a big-endian host reverses the bytes before they are appended.
template <class T>
void put_le(std::vector<std::byte>& out, T v) {
  std::array<std::byte, sizeof(T)> b{};
  std::memcpy(b.data(), &v, sizeof(T));
  if constexpr (std::endian::native == std::endian::big) std::reverse(b.begin(), b.end());
  out.insert(out.end(), b.begin(), b.end());
}

// The inverse of put_le. The bytes are copied rather than read through a cast pointer, because a
// value behind the 8-character name need not be aligned for its type.
template <class T>
T get_le(const std::byte* p) {
  std::array<std::byte, sizeof(T)> b{};
  std::memcpy(b.data(), p, sizeof(T));
  if constexpr (std::endian::native == std::endian::big) std::reverse(b.begin(), b.end());
  T v{};
  std::memcpy(&v, b.data(), sizeof(T));
  return v;
}

void put_values(std::vector<std::byte>& out, std::span<const double> values, bool dbl) {
  for (double v : values) {
    if (dbl) put_le<double>(out, v);
    else put_le<float>(out, static_cast<float>(v));
  }
}

int unit_of(i64 unit) { return static_cast<int>(unit); }

}  // namespace

// Slots count from 1 and K indexes the array directly, so element 0 is never handed out. input()
// and output() pass the layer's current index through here, and their callers must allow for a
// null result.
FileSlot* slot_at(i64 k) {
  if (k < 1 || k > kSlotCount) return nullptr;
  return &layer().slot[static_cast<std::size_t>(k)];
}

bool formatted(const FileSlot& f) { return f.type == kFormatted; }
bool unformatted(const FileSlot& f) { return f.type == kUnformatted; }

// Zero and negative widths count as 16 too; 20, for example, gives 0, which the writers turn into
// kIosBadLayout.
int width_of(i64 w) {
  if (w <= 16) return 16;
  return w == 24 ? 24 : 0;
}

void append_e(std::string& out, double v, int width) {
  out += plat::edit_e(v, width, width == 24 ? 16 : 8, 1);
}

void append_keyword(std::string& out, double v) { out += plat::edit_f(v, 16, 2); }

// Six values give a line of four and a line of two; no values write no line and return 0. Only a
// status above 0 stops the loop, so lines sent before a failure stay on the unit.
int write_value_lines(i64 unit, std::span<const double> values, int width) {
  std::string text;
  for (std::size_t k = 0; k < values.size(); k += 4) {
    text.assign(8, ' ');
    for (std::size_t j = k; j < k + 4 && j < values.size(); ++j) append_e(text, values[j], width);
    if (const int ios = plat::ru_write_line(unit_of(unit), text); ios > 0) return ios;
  }
  return 0;
}

int write_named(i64 unit, std::string_view name, std::span<const double> values, bool dbl) {
  std::vector<std::byte> out;
  // Eight bytes a value is the upper bound; single values fill half of it.
  out.reserve(8 + values.size() * 8);
  const std::string n = name8(name);
  for (char c : n) out.push_back(static_cast<std::byte>(c));
  put_values(out, values, dbl);
  return plat::ru_write_record(unit_of(unit), out);
}

int write_values(i64 unit, std::span<const double> values, bool dbl) {
  std::vector<std::byte> out;
  out.reserve(values.size() * 8);
  put_values(out, values, dbl);
  return plat::ru_write_record(unit_of(unit), out);
}

int write_chars(i64 unit, std::string_view text) {
  return plat::ru_write_record(unit_of(unit), std::as_bytes(std::span<const char>(text.data(), text.size())));
}

int read_line(i64 unit, std::string& text) { return plat::ru_read_line(unit_of(unit), text); }

int read_record(i64 unit, std::vector<std::byte>& bytes) { return plat::ru_read_record(unit_of(unit), bytes); }

// With FROM 8 and WIDTH 16, field 2 starts at column 40. A field starting past the end of the line
// becomes an empty view, so short lines need no padding by the caller. On a bad number the fields
// before it are already stored in OUT.
int parse_fields(std::string_view text, std::size_t from, int width, int count, double* out) {
  for (int k = 0; k < count; ++k) {
    const std::size_t at = from + static_cast<std::size_t>(k) * static_cast<std::size_t>(width);
    std::string_view f = at < text.size() ? text.substr(at, static_cast<std::size_t>(width)) : std::string_view{};
    const auto v = plat::read_real(f, 0);
    if (!v) return plat::kIosBadNumber;
    out[k] = *v;
  }
  return 0;
}

bool take_values(const std::vector<std::byte>& bytes, std::size_t from, int count, bool dbl, double* out) {
  const std::size_t size = dbl ? 8 : 4;
  // The whole length is checked first, so a short record leaves OUT untouched. Four single values
  // after a name need 8 + 4 * 4 = 24 bytes, four double ones 40.
  if (bytes.size() < from + size * static_cast<std::size_t>(count)) return false;
  for (int k = 0; k < count; ++k) {
    const std::byte* p = bytes.data() + from + size * static_cast<std::size_t>(k);
    out[k] = dbl ? get_le<double>(p) : static_cast<double>(get_le<float>(p));
  }
  return true;
}

void write_failed(const FileSlot& f, int ios, int& status) {
  if (formatted(f)) {
    status = -7316;
    line("     Error writing to formatted results file.");
  } else {
    status = -7317;
    line("     Error writing to unformatted results file.");
  }
  line("     Fortran I/O Status value:" + dov::I(ios, 6));
}

}  // namespace res::seq
