// Unit-based record I/O over the owning files of platform/sysfile.
//
// Rules that always hold:
//  1. A unit number is in the table only while it is connected; units 0, 5 and 6 are always
//     connected: closing them while they are on a file puts them back on their standard stream.
//  2. `pos` is the byte offset of the next record a sequential unit reads or writes; the file's
//     own descriptor offset is not used for seekable files (pread/pwrite at explicit offsets).
//  3. At most one of the read buffer and the write buffer holds bytes: every switch between
//     reading, writing and positioning flushes the write buffer and drops the read buffer.
//  4. A record length taken from a file is checked against the bytes the file holds before any
//     memory is set aside for it.
//  5. No call throws or ends the program; every failure is an I/O status.
//  6. Every system call goes through platform/sysfile; a unit's file keeps its first write error,
//     which the close reports.
#include "platform/recio.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <map>
#include <memory>
#include <new>
#include <optional>
#include <utility>

#include "platform/sysfile.h"

namespace plat {

namespace {

constexpr std::size_t kBufferSize = 64 * 1024;
// Growth step of an unformatted record read from a stream whose size is unknown.
constexpr std::size_t kRecordChunk = 1 << 20;

struct Unit {
  File file;
  bool standard = false;     // one of the process's standard streams (never closed here)
  bool seekable = false;
  bool read_only = false;
  bool scratch = false;
  std::string name;          // as given at the open; "" for standard streams and scratch files
  std::uint64_t dev = 0;
  std::uint64_t ino = 0;
  Form form = Form::Formatted;
  Access access = Access::Sequential;
  std::int64_t record_length = 0;
  std::int64_t pos = 0;
  bool at_end = false;       // the last read met the end of the file
  // Read buffer: bytes of the file from rbuf_off (seekable) or the next unread bytes (stream).
  // Made at the first read and left uncleared: only the bytes a read put there are looked at.
  std::unique_ptr<char[]> rbuf;
  std::size_t rbeg = 0, rend = 0;
  std::int64_t rbuf_off = 0;
  // Write buffer: bytes to go to the file at wbuf_off.
  std::string wbuf;
  std::int64_t wbuf_off = 0;
  bool truncate_pending = false;  // a sequential write in the middle ends the file there
};

struct RecioState {
  std::map<int, Unit> units;
  std::map<int, int> failing_record;   // unit -> good record writes before the one that fails
};

Unit standard_unit(int unit);

// The table, with the standard units connected at its first use.
RecioState& state() {
  static RecioState s = [] {
    RecioState init;
    for (int n : {0, 5, 6}) init.units[n] = standard_unit(n);
    return init;
  }();
  return s;
}

Unit standard_unit(int unit) {
  Unit u;
  u.file = File::borrowed(unit == 5 ? 0 : unit == 6 ? 1 : 2);
  u.standard = true;
  u.read_only = unit == 5;
  u.seekable = false;  // standard streams are read and written as streams even when redirected
  FileInfo info;
  if (u.file.info(info) == 0) {
    u.dev = info.device;
    u.ino = info.inode;
  }
  return u;
}

void connect_standard(int unit) { state().units[unit] = standard_unit(unit); }

bool is_standard_number(int unit) { return unit == 0 || unit == 5 || unit == 6; }

// ---- System calls: interrupted calls are retried, partial transfers looped.

int map_errno(int err, int fallback) {
  switch (err) {
    case ENOENT:
    case ENOTDIR:
      return kIosFileNotFound;
    case EEXIST:
      return kIosFileExists;
    case EACCES:
    case EPERM:
      return kIosAccessDenied;
    case ENOSPC:
    case EDQUOT:
    case EFBIG:  // past the file-size limit: as full a disk as any for this file
      return kIosNoSpace;
    case EMFILE:
    case ENFILE:
      return kIosTooManyFiles;
    case ENAMETOOLONG:
    case ELOOP:
      return kIosFileName;
    case ENOMEM:
      return kIosNoMemory;
    case EROFS:
      return kIosReadOnly;
    default:
      return fallback;
  }
}

int write_error(int err) { return err == EBADF ? kIosReadOnly : map_errno(err, kIosWriteError); }

std::int64_t file_size(const Unit& u) {
  FileInfo info;
  if (u.file.info(info) != 0) return -1;
  return info.size;
}

// ---- Buffers.

int flush_writes(Unit& u) {
  if (u.truncate_pending) {
    u.truncate_pending = false;
    if (int err = u.file.truncate(u.wbuf_off); err != 0) {
      u.wbuf.clear();
      return write_error(err);
    }
  }
  if (u.wbuf.empty()) return kIosOk;
  if (u.standard) std::fflush(nullptr);  // keep order with anything written through stdio
  int err = u.file.write(u.wbuf.data(), u.wbuf.size(), u.seekable ? u.wbuf_off : -1);
  u.wbuf.clear();
  return err == 0 ? kIosOk : write_error(err);
}

void drop_reads(Unit& u) {
  if (u.seekable) u.rbeg = u.rend = 0;
}

// Moves to a new position: pending writes go out, buffered reads are forgotten.
int reposition(Unit& u, std::int64_t pos) {
  int ios = flush_writes(u);
  drop_reads(u);
  u.pos = pos;
  u.at_end = false;
  return ios;
}

void (*&read_wait())(int) {
  static void (*wait)(int) = nullptr;
  return wait;
}

// Makes sure at least one unread byte is buffered; false at the end of the file. ERR gets the
// status of a failed read.
bool fill(Unit& u, int& err) {
  err = kIosOk;
  if (u.seekable && u.rbeg < u.rend && u.rbuf_off + static_cast<std::int64_t>(u.rbeg) == u.pos) return true;
  if (!u.seekable && u.rbeg < u.rend) return true;
  if (!u.rbuf) u.rbuf = std::make_unique_for_overwrite<char[]>(kBufferSize);
  if (!u.seekable && read_wait() != nullptr) read_wait()(u.file.fd());
  std::int64_t n = u.file.read(u.rbuf.get(), kBufferSize, u.seekable ? u.pos : -1);
  if (n < 0) {
    err = map_errno(static_cast<int>(-n), kIosReadError);
    u.rbeg = u.rend = 0;
    return false;
  }
  u.rbuf_off = u.pos;
  u.rbeg = 0;
  u.rend = static_cast<std::size_t>(n);
  return n > 0;
}

// Reads exactly SIZE bytes into DATA; the count read before the end of the file in GOT.
int read_exact(Unit& u, char* data, std::size_t size, std::size_t& got) {
  got = 0;
  while (got < size) {
    int err;
    if (!fill(u, err)) return err;
    std::size_t take = std::min(size - got, u.rend - u.rbeg);
    std::memcpy(data + got, u.rbuf.get() + u.rbeg, take);
    u.rbeg += take;
    u.pos += static_cast<std::int64_t>(take);
    got += take;
  }
  return kIosOk;
}

int append_bytes(Unit& u, const char* data, std::size_t size) {
  if (u.wbuf.empty()) {
    drop_reads(u);
    u.wbuf_off = u.pos;
    // A sequential write ends the file after the record written.
    if (u.seekable && u.access == Access::Sequential) {
      std::int64_t size_now = file_size(u);
      if (size_now > u.pos) u.truncate_pending = true;
    }
  }
  u.wbuf.append(data, size);
  u.pos += static_cast<std::int64_t>(size);
  u.at_end = false;
  return u.wbuf.size() >= kBufferSize ? flush_writes(u) : kIosOk;
}

// The end of one write call: terminals, pipes and the standard streams get each record at once,
// so that messages appear in order and nothing waits in a buffer for a reader.
int end_write(Unit& u, int ios) {
  if (ios != kIosOk) return ios;
  return u.seekable ? kIosOk : flush_writes(u);
}

// ---- Lookup.

// The unit for a call of ACCESS (and FORM, when the call has one); STATUS the reason when there
// is none.
Unit* lookup(int unit, Access access, std::optional<Form> form, int& status) {
  status = kIosOk;
  if (unit < 0) {
    status = kIosInvalidUnit;
    return nullptr;
  }
  auto it = state().units.find(unit);
  if (it == state().units.end()) {
    status = kIosNotConnected;
    return nullptr;
  }
  if (it->second.access != access || (form && it->second.form != *form)) {
    status = kIosMixedAccess;
    return nullptr;
  }
  return &it->second;
}

int close_unit(Unit& u, bool delete_file) {
  int ios = flush_writes(u);
  if (u.standard) return ios;
  // The file reports the first write error of its life, else the error of closing.
  const int first_write_error = u.file.error();
  const int err = u.file.close();
  if (ios == kIosOk && err != 0) {
    ios = first_write_error != 0 ? write_error(first_write_error) : err == EIO ? kIosWriteError : kIosCloseError;
  }
  if (delete_file && !u.scratch && !u.name.empty()) {
    if (sys_unlink(u.name) != 0 && ios == kIosOk) ios = kIosCloseError;
  }
  return ios;
}

// Creates an unnamed file in $TMPDIR (else /tmp), mode 0600, gone once closed.
int open_scratch(File& file) {
  std::string dir = "/tmp";
  if (const char* t = std::getenv("TMPDIR"); t && *t) dir = t;
  std::string templ = dir + "/marlinexXXXXXX";
  const int fd = sys_open_temp(templ);
  if (fd < 0) return map_errno(-fd, kIosOpenFailure);
  file = File(fd);
  (void)sys_unlink(templ);
  return kIosOk;
}

void put_u32le(char* p, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) p[i] = static_cast<char>((v >> (8 * i)) & 0xFF);
}

std::uint32_t get_u32le(const char* p) {
  std::uint32_t v = 0;
  for (int i = 0; i < 4; ++i) v |= static_cast<std::uint32_t>(static_cast<unsigned char>(p[i])) << (8 * i);
  return v;
}

// Reads the 4-byte marker at OFFSET of a seekable unit; false when it is not all there.
bool marker_at(Unit& u, std::int64_t offset, std::uint32_t& value) {
  char b[4];
  if (u.file.read(b, 4, offset) != 4) return false;
  value = get_u32le(b);
  return true;
}

}  // namespace

int ru_ios_of_write_error(int err) { return write_error(err); }

int ru_open(int unit, const OpenSpec& spec) {
  if (unit < 0) return kIosInvalidUnit;
  if (spec.access == Access::Direct && spec.record_length <= 0) return kIosKeyword;
  if (spec.record_length < 0) return kIosKeyword;
  if (spec.read_only && (spec.status == OpenStatus::New || spec.status == OpenStatus::Scratch)) return kIosKeyword;
  if (spec.status != OpenStatus::Scratch && spec.file.empty()) return kIosFileName;
  if (spec.file.find('\0') != std::string::npos) return kIosFileName;

  auto& units = state().units;
  FileInfo named;
  const bool exists = spec.status != OpenStatus::Scratch && sys_stat(spec.file, named) == 0;
  // Direct access needs a file it can seek in; a FIFO opened to read would wait for a writer.
  if (exists && spec.access == Access::Direct && !named.regular && !named.block_device) return kIosMixedAccess;
  if (exists) {
    // Two units on one file would each buffer their own view of it.
    for (auto& [number, u] : units) {
      if (!u.file.is_open() || u.standard || u.dev != named.device || u.ino != named.inode) continue;
      return number == unit ? kIosOk : kIosUnitOpen;  // the same unit: left as it is
    }
  }
  if (auto it = units.find(unit); it != units.end()) {
    int ios = close_unit(it->second, false);
    units.erase(it);
    if (is_standard_number(unit)) connect_standard(unit);
    if (ios != kIosOk) return ios;
  }

  File file;
  bool read_only = spec.read_only;
  if (spec.status == OpenStatus::Scratch) {
    if (int ios = open_scratch(file); ios != kIosOk) return ios;
  } else {
    OpenMode mode;
    mode.write = !read_only;
    mode.create = spec.status == OpenStatus::New || spec.status == OpenStatus::Unknown;
    mode.exclusive = spec.status == OpenStatus::New;
    int err = 0;
    file = File::open(spec.file, mode, err);
    // An existing file the process may only read is opened for reading (writes give 47).
    if (!file.is_open() && !read_only && (err == EACCES || err == EROFS) && spec.status != OpenStatus::New) {
      int err_read = 0;
      file = File::open(spec.file, OpenMode{}, err_read);
      if (file.is_open()) read_only = true;
    }
    if (!file.is_open()) return map_errno(err, kIosOpenFailure);
  }
  FileInfo info;
  if (file.info(info) != 0 || info.directory) return kIosOpenFailure;
  if (spec.lock && sys_lock(file.fd()) < 0) return kIosFileLocked;

  Unit u;
  u.seekable = info.regular || info.block_device;
  u.read_only = read_only;
  u.scratch = spec.status == OpenStatus::Scratch;
  u.name = u.scratch ? std::string() : spec.file;
  u.dev = info.device;
  u.ino = info.inode;
  u.form = spec.form;
  u.access = spec.access;
  u.record_length = spec.record_length;
  if (spec.access == Access::Direct && !u.seekable) return kIosMixedAccess;
  u.file = std::move(file);
  if (spec.append && u.seekable) u.pos = info.size;
  units[unit] = std::move(u);
  return kIosOk;
}

bool ru_file_locked(const std::string& path) {
  // Only a regular file is looked at: opening a FIFO to read would wait for a writer.
  std::int64_t size = 0;
  if (source_kind(path, size) != SourceKind::Regular) return false;
  int err = 0;
  File probe = File::open(path, OpenMode{}, err);
  return probe.is_open() && sys_lock(probe.fd()) == -EWOULDBLOCK;
}

int ru_close(int unit, bool delete_file) {
  if (unit < 0) return kIosInvalidUnit;
  auto& units = state().units;
  auto it = units.find(unit);
  if (it == units.end()) return kIosOk;
  int ios = close_unit(it->second, delete_file);
  if (!it->second.standard) {
    units.erase(it);
    if (is_standard_number(unit)) connect_standard(unit);
  }
  return ios;
}

void ru_close_all(std::vector<CloseFailure>* failures) {
  auto& units = state().units;
  for (auto it = units.begin(); it != units.end();) {
    const int ios = close_unit(it->second, false);
    if (ios != kIosOk && failures != nullptr)
      failures->push_back({it->first, it->second.name.empty() ? "(unit " + std::to_string(it->first) + ")" : it->second.name, ios});
    if (it->second.standard) {
      ++it;
    } else {
      it = units.erase(it);
    }
  }
  for (int n : {0, 5, 6})
    if (!units.count(n)) connect_standard(n);
  std::fflush(nullptr);
}

int ru_flush(int unit) {
  if (unit < 0) return kIosInvalidUnit;
  auto it = state().units.find(unit);
  if (it == state().units.end()) return kIosNotConnected;
  return flush_writes(it->second);
}

bool ru_connected(int unit) { return state().units.count(unit) > 0; }

std::optional<Form> ru_form(int unit) {
  auto it = state().units.find(unit);
  if (it == state().units.end()) return std::nullopt;
  return it->second.form;
}

int ru_unit_of(std::string_view name) {
  FileInfo info;
  if (sys_stat(std::string(name), info) != 0) return -1;
  for (auto& [number, u] : state().units) {
    if (!u.standard && u.dev == info.device && u.ino == info.inode) return number;
  }
  return -1;
}

std::string ru_name(int unit) {
  auto it = state().units.find(unit);
  return it == state().units.end() ? std::string() : it->second.name;
}

bool ru_is_terminal(int unit) {
  auto it = state().units.find(unit);
  return it != state().units.end() && ::isatty(it->second.file.fd()) == 1;
}

int ru_free_unit() {
  for (int n = 10; n < std::numeric_limits<int>::max(); ++n)
    if (!state().units.count(n)) return n;
  return -1;
}

// ---- Formatted sequential records.

int ru_read_line(int unit, std::string& line, std::size_t max_len) {
  int ios;
  Unit* u = lookup(unit, Access::Sequential, Form::Formatted, ios);
  line.clear();
  if (!u) return ios;
  if (int f = flush_writes(*u); f != kIosOk) return f;
  bool any = false;
  bool too_long = false;
  while (true) {
    int err;
    if (!fill(*u, err)) {
      if (err != kIosOk) return err;
      if (!any) {
        u->at_end = true;
        return kIosEnd;
      }
      break;  // a last line without a line end
    }
    any = true;
    const char* begin = u->rbuf.get() + u->rbeg;
    const std::size_t avail = u->rend - u->rbeg;
    const void* nl = std::memchr(begin, '\n', avail);
    const std::size_t len = nl ? static_cast<std::size_t>(static_cast<const char*>(nl) - begin) : avail;
    // Only up to max_len characters are kept; the rest of a long line is skipped.
    if (line.size() < max_len) {
      const std::size_t keep = std::min(len, max_len - line.size());
      line.append(begin, keep);
      if (keep < len) too_long = true;
    } else if (len > 0) {
      too_long = true;
    }
    const std::size_t used = len + (nl ? 1 : 0);
    u->rbeg += used;
    u->pos += static_cast<std::int64_t>(used);
    if (nl) break;
  }
  // Lines ended by CR LF lose the CR as well.
  if (!line.empty() && line.back() == '\r' && !too_long) line.pop_back();
  return too_long ? kIosRecordTooLong : kIosOk;
}

namespace {

int write_text(int unit, std::string_view text, bool line_end) {
  int ios;
  Unit* u = lookup(unit, Access::Sequential, Form::Formatted, ios);
  if (!u) return ios;
  if (u->read_only) return kIosReadOnly;
  ios = append_bytes(*u, text.data(), text.size());
  if (ios == kIosOk && line_end) ios = append_bytes(*u, "\n", 1);
  if (ios == kIosOk && !line_end) ios = flush_writes(*u);
  return end_write(*u, ios);
}

}  // namespace

int ru_write_line(int unit, std::string_view text) { return write_text(unit, text, true); }

int ru_write_prompt(int unit, std::string_view text) { return write_text(unit, text, false); }

// ---- Unformatted sequential records: [length u32 LE][data][length u32 LE].

int ru_write_record(int unit, std::span<const std::byte> data) {
  int ios;
  Unit* u = lookup(unit, Access::Sequential, Form::Unformatted, ios);
  if (!u) return ios;
  if (u->read_only) return kIosReadOnly;
  if (data.size() > 0x7FFFFFFFu) return kIosRecordLength;
  if (auto f = state().failing_record.find(unit); f != state().failing_record.end()) {
    if (f->second-- == 0) {
      state().failing_record.erase(f);
      return kIosWriteError;
    }
  }
  char marker[4];
  put_u32le(marker, static_cast<std::uint32_t>(data.size()));
  ios = append_bytes(*u, marker, 4);
  if (ios == kIosOk) ios = append_bytes(*u, reinterpret_cast<const char*>(data.data()), data.size());
  if (ios == kIosOk) ios = append_bytes(*u, marker, 4);
  return end_write(*u, ios);
}

int ru_read_record(int unit, std::vector<std::byte>& data) {
  int ios;
  Unit* u = lookup(unit, Access::Sequential, Form::Unformatted, ios);
  data.clear();
  if (!u) return ios;
  if (int f = flush_writes(*u); f != kIosOk) return f;
  char marker[4];
  std::size_t got;
  if (int err = read_exact(*u, marker, 4, got); err != kIosOk) return err;
  if (got == 0) {
    u->at_end = true;
    return kIosEnd;
  }
  if (got < 4) return kIosBadStructure;
  const std::uint32_t len = get_u32le(marker);
  if (len > 0x7FFFFFFFu) return kIosBadStructure;
  if (u->seekable) {
    // The record and its closing marker must lie within the file.
    std::int64_t size = file_size(*u);
    if (size < 0 || u->pos + static_cast<std::int64_t>(len) + 4 > size) return kIosBadStructure;
  }
  // Grown in steps, so that a length read from a stream is never set aside unread.
  std::size_t done = 0;
  while (done < len) {
    const std::size_t step = std::min<std::size_t>(len - done, kRecordChunk);
    try {
      data.resize(done + step);
    } catch (const std::bad_alloc&) {
      data.clear();
      return kIosNoMemory;
    }
    if (int err = read_exact(*u, reinterpret_cast<char*>(data.data()) + done, step, got); err != kIosOk) {
      data.clear();
      return err;
    }
    if (got < step) {
      data.clear();
      return kIosBadStructure;
    }
    done += step;
  }
  if (int err = read_exact(*u, marker, 4, got); err != kIosOk) {
    data.clear();
    return err;
  }
  if (got < 4 || get_u32le(marker) != len) {
    data.clear();
    return kIosBadStructure;
  }
  return kIosOk;
}

// ---- Direct access.

namespace {

// The file offset of record RECNO; STATUS when it is out of range.
bool record_offset(const Unit& u, std::int64_t recno, std::int64_t& offset) {
  if (recno < 1) return false;
  if (recno - 1 > (std::numeric_limits<std::int64_t>::max() - u.record_length) / u.record_length) return false;
  offset = (recno - 1) * u.record_length;
  return true;
}

}  // namespace

int ru_write_direct(int unit, std::int64_t recno, std::span<const std::byte> data) {
  int ios;
  Unit* u = lookup(unit, Access::Direct, std::nullopt, ios);
  if (!u) return ios;
  if (u->read_only) return kIosReadOnly;
  if (static_cast<std::int64_t>(data.size()) > u->record_length) return kIosRecordLength;
  std::int64_t offset;
  if (!record_offset(*u, recno, offset)) return kIosRecordRange;
  int err;
  if (static_cast<std::int64_t>(data.size()) == u->record_length) {
    err = u->file.write(reinterpret_cast<const char*>(data.data()), data.size(), offset);
  } else {
    // A shorter record is filled out with zero bytes to the record length.
    std::vector<char> record(static_cast<std::size_t>(u->record_length), '\0');
    if (!data.empty()) std::memcpy(record.data(), data.data(), data.size());
    err = u->file.write(record.data(), record.size(), offset);
  }
  return err == 0 ? kIosOk : write_error(err);
}

int ru_read_direct(int unit, std::int64_t recno, std::span<std::byte> data) {
  int ios;
  Unit* u = lookup(unit, Access::Direct, std::nullopt, ios);
  if (!u) return ios;
  if (static_cast<std::int64_t>(data.size()) > u->record_length) return kIosRecordLength;
  std::int64_t offset;
  if (!record_offset(*u, recno, offset)) return kIosRecordRange;
  const std::int64_t size = file_size(*u);
  if (size < 0) return kIosReadError;
  if (offset + u->record_length > size) return kIosNoRecord;
  std::int64_t n = u->file.read(reinterpret_cast<char*>(data.data()), data.size(), offset);
  if (n < 0) return map_errno(static_cast<int>(-n), kIosReadError);
  if (static_cast<std::size_t>(n) < data.size()) return kIosNoRecord;
  return kIosOk;
}

// ---- Positioning.

int ru_rewind(int unit) {
  int ios;
  Unit* u = lookup(unit, Access::Sequential, std::nullopt, ios);
  if (!u) return ios;
  if (!u->seekable) {
    // A stream can only be "rewound" before anything was read from it.
    ios = flush_writes(*u);
    return u->pos == 0 ? ios : kIosMixedAccess;
  }
  return reposition(*u, 0);
}

int ru_backspace(int unit) {
  int ios;
  Unit* u = lookup(unit, Access::Sequential, std::nullopt, ios);
  if (!u) return ios;
  if (!u->seekable) return kIosBackspace;
  if (int f = flush_writes(*u); f != kIosOk) return f;
  if (u->at_end) {
    // After the end of the file was met, a backspace goes back over the end only.
    u->at_end = false;
    return kIosOk;
  }
  if (u->pos == 0) return kIosOk;
  if (u->form == Form::Unformatted) {
    std::uint32_t tail, head;
    if (u->pos < 8 || !marker_at(*u, u->pos - 4, tail)) return kIosBadStructure;
    const std::int64_t start = u->pos - 8 - static_cast<std::int64_t>(tail);
    if (tail > 0x7FFFFFFFu || start < 0 || !marker_at(*u, start, head) || head != tail) return kIosBadStructure;
    return reposition(*u, start);
  }
  // Formatted: back to the character after the line end that precedes the last record.
  std::int64_t end = u->pos;
  char last;
  if (u->file.read(&last, 1, end - 1) != 1) return kIosBackspace;
  if (last == '\n') --end;
  std::vector<char> block(4096);
  std::int64_t scan = end;
  while (scan > 0) {
    const std::int64_t from = std::max<std::int64_t>(0, scan - static_cast<std::int64_t>(block.size()));
    const std::size_t len = static_cast<std::size_t>(scan - from);
    if (u->file.read(block.data(), len, from) != static_cast<std::int64_t>(len)) return kIosBackspace;
    for (std::size_t i = len; i > 0; --i) {
      if (block[i - 1] == '\n') return reposition(*u, from + static_cast<std::int64_t>(i));
    }
    scan = from;
  }
  return reposition(*u, 0);
}

int ru_endfile(int unit) {
  int ios;
  Unit* u = lookup(unit, Access::Sequential, std::nullopt, ios);
  if (!u) return ios;
  if (u->read_only) return kIosReadOnly;
  if (int f = flush_writes(*u); f != kIosOk) return f;
  if (!u->seekable) return u->standard ? kIosOk : kIosEndfile;
  if (int err = u->file.truncate(u->pos); err != 0) return err == EBADF || err == EINVAL ? kIosEndfile : write_error(err);
  drop_reads(*u);
  u->at_end = true;
  return kIosOk;
}

void ru_set_read_wait(void (*wait)(int fd)) { read_wait() = wait; }

void ru_inject_write_error_for_tests(int unit, int records) {
  state().failing_record[unit] = std::max(records, 0);
}

void ru_reset_for_tests() {
  state().failing_record.clear();
  auto& units = state().units;
  for (auto& [number, u] : units) (void)close_unit(u, false);
  units.clear();
  for (int n : {0, 5, 6}) connect_standard(n);
  read_wait() = nullptr;
}

}  // namespace plat
