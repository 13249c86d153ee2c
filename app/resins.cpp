// Result instances over the keyed data store's value access.
#include "app/resins.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <numeric>

#include "app/appcommon.h"
#include "services/pemrud.h"
#include "services/teluma.h"
#include "store/bruvik.h"
#include "store/ludra.h"

namespace app {

namespace {

// Word offsets of the fixed part of an instance.
constexpr int kKeynamWord = 0;
constexpr int kTextWord = 20;
constexpr int kTypeWord = 40;
constexpr int kNiWord = 41;
constexpr int kNpWord = 42;
constexpr int kNrWord = 43;
constexpr int kIdataWord = 44;

struct ResultLayout {
  int words_per_real = 1;  // R
  int length = 1;          // L
  int pdata_word = -1;     // offsets of the instance in hand, -1 between calls
  int rdata_word = -1;
};

struct ResinsState {
  ResultLayout layout;
  ResultWorkArrays work;
  // The arrays are reached only through ResultWork(): until it is called they still hold the
  // zeros they were made with, and the reset of a test need not clear 4 MB again.
  bool work_handed_out = false;
};

ResinsState& R() {
  static ResinsState state;
  return state;
}

// Offsets of PDATA and RDATA and the instance size for the counts.
int place_arrays(int ni, int np) {
  ResultLayout& l = R().layout;
  l.pdata_word = kIdataWord + ni;
  l.rdata_word = l.pdata_word + np * l.words_per_real;
  return l.rdata_word;
}

void end_call() {
  R().layout.pdata_word = -1;
  R().layout.rdata_word = -1;
}

[[noreturn]] void fail(int message, std::string_view routine) {
  store::TPGMSG(message);
  svc::MSGSYS(routine);
}

void check_length(std::string_view what, std::string_view text, std::string_view routine) {
  const int n = svc::LENTXT(text);
  if (n <= kMaxResultText) return;
  store::TPGMSG(-8);
  svc::MSGTXT(what);
  svc::MSGINT(n);
  svc::MSGINT(kMaxResultText);
  svc::MSGSYS(routine);
}

// The instance in the pool; a type without a size word is a damaged data base.
void bring_in(std::int32_t type, std::int32_t pointer, store::PoolPos& pos, int& size,
              std::string_view routine) {
  store::BUFDAT(type, pointer, pos, size);
  if (size < 0) fail(-10, routine);
}

std::int32_t read_int(store::PoolPos pos, int offset, int size) {
  std::int32_t value = 0;
  store::GEINVA(pos, offset, size, value);
  return value;
}

// The counts must fit the arrays: a count beyond them means a damaged data base (read) or a
// caller's fault (write).
void check_room(std::string_view what, int count, std::size_t room, std::string_view routine) {
  if (count >= 0 && static_cast<std::size_t>(count) <= room) return;
  store::TPGMSG(-9);
  svc::MSGTXT(what);
  svc::MSGINT(static_cast<std::int64_t>(room));
  svc::MSGINT(count);
  svc::MSGSYS(routine);
}

void check_rooms(int ni, int np, int nr, std::size_t idata, std::size_t pdata, std::size_t rdata,
                 std::string_view routine) {
  check_room("IDATA", ni, idata, routine);
  check_room("PDATA", np, pdata, routine);
  check_room("RDATA", nr, rdata, routine);
}

// Writes the whole instance; texts are blank-padded to 80 characters so that a shorter text
// written over a longer one leaves nothing of the old one behind.
void write_instance(store::PoolPos pos, int size, std::string_view keynam, std::string_view text,
                    std::int32_t type, int ni, int np, int nr,
                    std::span<const std::int32_t> idata, std::span<const float> pdata,
                    std::span<const float> rdata) {
  const ResultLayout& l = R().layout;
  store::PUCHVA(pos, kKeynamWord, size, trimmed(keynam), kMaxResultText);
  store::PUCHVA(pos, kTextWord, size, trimmed(text), kMaxResultText);
  store::PUINVA(pos, kTypeWord, size, type);
  store::PUINVA(pos, kNiWord, size, ni);
  store::PUINVA(pos, kNpWord, size, np);
  store::PUINVA(pos, kNrWord, size, nr);
  if (ni > 0) store::PUINAR(pos, kIdataWord, size, idata.first(static_cast<std::size_t>(ni)));
  if (np > 0) store::PUREAR(pos, l.pdata_word, size, pdata.first(static_cast<std::size_t>(np)));
  if (nr > 0) store::PUREAR(pos, l.rdata_word, size, rdata.first(static_cast<std::size_t>(nr)));
}

void read_text(store::PoolPos pos, int offset, int size, std::string& out) {
  std::string text(kMaxResultText, ' ');
  store::GECHVA(pos, offset, size, text, kMaxResultText);
  if (out.empty()) {
    out = std::string(trimmed(text));
  } else {
    svc::fill_fixed(out, text);
  }
}

}  // namespace

ResultWorkArrays& ResultWork() {
  R().work_handed_out = true;
  return R().work;
}

void SetResultLayout(std::string_view /*text*/, int words_per_real, int length) {
  R().layout = ResultLayout{};
  R().layout.words_per_real = words_per_real;
  R().layout.length = length;
}

void NEWRES(std::int32_t key, std::string_view keynam, std::string_view text, std::int32_t type,
            int ni, int np, int nr, std::span<const std::int32_t> idata,
            std::span<const float> pdata, std::span<const float> rdata, std::int32_t& pointer,
            int& status) {
  const int size = place_arrays(ni, np) + nr * R().layout.words_per_real;
  check_length("KEYNAM", keynam, "NEWRES");
  check_length("TEXT", text, "NEWRES");
  check_rooms(ni, np, nr, idata.size(), pdata.size(), rdata.size(), "NEWRES");
  pointer = store::NEWDAT(type, size, status);
  if (status > 0) {
    store::STACHK(status, "NEWRES");
    end_call();
    return;
  }
  if (status < 0) {
    store::TPGMSG(-4);
    svc::MSGINT(size);
    svc::MSGSYS("NEWRES");
  }
  store::PoolPos pos = 0;
  int data_size = 0;
  bring_in(type, pointer, pos, data_size, "NEWRES");
  write_instance(pos, data_size, keynam, text, type, ni, np, nr, idata, pdata, rdata);
  store::CNGKEY(type, pointer, 1, key);
  end_call();
}

void CheckStoredResult(std::int32_t type, store::PoolPos pos, int size) {
  if (size <= kIdataWord) store::SystemError("CHKRES");
  const std::int64_t ni = read_int(pos, kNiWord, size);
  const std::int64_t np = read_int(pos, kNpWord, size);
  const std::int64_t nr = read_int(pos, kNrWord, size);
  const bool counts = ni >= 0 && ni <= kMaxIdata && np >= 0 && np <= kMaxReals && nr >= 0 &&
                      nr <= kMaxReals;
  if (read_int(pos, kTypeWord, size) != type || !counts ||
      kIdataWord + ni + (np + nr) * R().layout.words_per_real > size) {
    store::SystemError("CHKRES");
  }
}

void GETRES(std::int32_t pointer, std::string& keynam, std::string& text, std::int32_t type,
            int& ni, int& np, int& nr, std::span<std::int32_t> idata, std::span<float> pdata,
            std::span<float> rdata) {
  store::PoolPos pos = 0;
  int size = 0;
  bring_in(type, pointer, pos, size, "GETRES");
  read_text(pos, kKeynamWord, size, keynam);
  read_text(pos, kTextWord, size, text);
  if (read_int(pos, kTypeWord, size) != type) fail(-11, "GETRES");
  ni = read_int(pos, kNiWord, size);
  np = read_int(pos, kNpWord, size);
  nr = read_int(pos, kNrWord, size);
  check_rooms(ni, np, nr, idata.size(), pdata.size(), rdata.size(), "GETRES");
  const ResultLayout& l = R().layout;
  place_arrays(ni, np);
  if (ni > 0) store::GEINAR(pos, kIdataWord, size, idata.first(static_cast<std::size_t>(ni)));
  if (np > 0) store::GEREAR(pos, l.pdata_word, size, pdata.first(static_cast<std::size_t>(np)));
  if (nr > 0) store::GEREAR(pos, l.rdata_word, size, rdata.first(static_cast<std::size_t>(nr)));
  end_call();
}

void PUTRES(std::int32_t pointer, std::int32_t key, std::string_view keynam,
            std::string_view text, std::int32_t type, int ni, int np, int nr,
            std::span<const std::int32_t> idata, std::span<const float> pdata,
            std::span<const float> rdata) {
  store::PoolPos pos = 0;
  int size = 0;
  bring_in(type, pointer, pos, size, "PUTRES");
  if (read_int(pos, kTypeWord, size) != type) fail(-11, "PUTRES");
  const struct {
    std::string_view name;
    int word;
    int given;
  } counts[] = {{"IDATA", kNiWord, ni}, {"PDATA", kNpWord, np}, {"RDATA", kNrWord, nr}};
  for (const auto& c : counts) {
    const std::int32_t stored = read_int(pos, c.word, size);
    if (stored == c.given) continue;
    store::TPGMSG(-9);
    svc::MSGTXT(c.name);
    svc::MSGINT(c.given);
    svc::MSGINT(stored);
    svc::MSGSYS("PUTRES");
  }
  check_length("KEYNAM", keynam, "PUTRES");
  check_length("TEXT", text, "PUTRES");
  check_rooms(ni, np, nr, idata.size(), pdata.size(), rdata.size(), "PUTRES");
  place_arrays(ni, np);
  write_instance(pos, size, keynam, text, type, ni, np, nr, idata, pdata, rdata);
  store::CNGKEY(type, pointer, 1, key);
  end_call();
}

void DELRES(std::int32_t type, std::int32_t pointer) { store::DELDAT(type, pointer); }

std::int32_t GPTFST(std::int32_t type, std::int32_t& pointer) {
  pointer = store::GPTNXT(type, 1);
  return pointer;
}

std::int32_t GPTNTH(std::int32_t type, std::int32_t p, std::int32_t& pointer) {
  pointer = store::GPTNXT(type, p);
  return pointer;
}

void SRTROW(int ncol, int icol, int ntot, std::span<float> table) {
  if (ncol < 1 || icol < 1 || icol > ncol) return;
  const std::size_t width = static_cast<std::size_t>(ncol);
  const std::size_t rows =
      std::min(static_cast<std::size_t>(std::max(ntot, 0)), table.size()) / width;
  if (rows < 2) return;
  // Rows in reverse table order, sorted stably: among equal keys the later row comes first.
  std::vector<std::size_t> order(rows);
  std::iota(order.rbegin(), order.rend(), std::size_t{0});
  const std::size_t key = static_cast<std::size_t>(icol - 1);
  auto key_of = [&](std::size_t row) { return table[row * width + key]; };
  std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
    const float ka = key_of(a);
    const float kb = key_of(b);
    if (std::isnan(ka) || std::isnan(kb)) return !std::isnan(ka) && std::isnan(kb);
    return ka < kb;
  });
  std::vector<float> sorted(rows * width);
  for (std::size_t r = 0; r < rows; ++r) {
    std::copy_n(table.begin() + static_cast<std::ptrdiff_t>(order[r] * width), width,
                sorted.begin() + static_cast<std::ptrdiff_t>(r * width));
  }
  std::copy(sorted.begin(), sorted.end(), table.begin());
}

namespace {
// WORDS back to N zeros. One memset where the size is still N: a word-by-word fill of 4 MB is,
// in an instrumented build, dearer than the reading a fuzz input does.
template <typename T>
void zero_words(std::vector<T>& words, std::size_t n) {
  if (words.size() != n) return words.assign(n, T{});
  std::memset(words.data(), 0, n * sizeof(T));
}
}  // namespace

void resins_reset_for_tests() {
  // The work arrays keep their memory; every word goes back to zero.
  ResinsState& r = R();
  r.layout = ResultLayout{};
  if (!r.work_handed_out) return;
  zero_words(r.work.idata, kMaxIdata);
  zero_words(r.work.pdata, kMaxReals);
  zero_words(r.work.rdata, kMaxReals);
  zero_words(r.work.record, kRecordBufferWords);
  r.work_handed_out = false;
}

}  // namespace app
