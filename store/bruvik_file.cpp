// Store file and records: start-up, version, raw record I/O, record creation and the free
// chain, the entry check and the message tables with the common error exit.
//
// File layout: records of 16384 words numbered from 1, each word a 32-bit integer stored
// little-endian. Record 1 is the main directory; its word 1 heads the chain of free records
// (through word 1 of each), its word 9 is the highest record number. A free record r is also a
// stack of further free record numbers in its words r[3] .. r[4] (empty when r[4] < r[3]).
#include <bit>
#include <cstring>

#include "platform/recio.h"
#include "services/pemrud.h"
#include "services/teluma.h"
#include "store/bruvik_state.h"
#include "store/memarea.h"
#include "services/wikora.h"

namespace store {
namespace detail {

void ABCHEC(int& entry) {
  auto& s = S();
  // Before the start-up the pool does not exist, so no operation can run at all.
  if (!s.started) {
    FILMSG(-41);
    SystemError("ABCHEC");
  }
  CheckPoolRules();
  // BRUVIK sets the entered flag itself, so operations after the start-up get entry 1 and their
  // errors take the ending branch of FILERR.
  entry = s.entered ? 1 : 0;
  s.entered = true;
}

// Entry 0 only notes the error number and returns to the caller; any other entry goes to
// SystemError and does not come back.
void FILERR(std::string_view routine, int entry, int n) {
  if (entry == 0) {
    svc::MSGUSE(2);
    S().last_error = n;
    return;
  }
  SystemError(routine);
}

// F1 and F2 fill the dollar fields of the message from left to right, so NFIELDS must match its
// text: message -11 has two, the data type and the number of keys.
void fail(std::string_view routine, int entry, int n, std::int64_t f1, std::int64_t f2,
          int nfields) {
  FILMSG(n);
  if (nfields >= 1) svc::MSGINT(f1);
  if (nfields >= 2) svc::MSGINT(f2);
  FILERR(routine, entry, n);
  // The entry word is 1 once the store is started, so the exit above never returns.
  SystemError(routine);
}

// Reports a failure the caller will return as a status, so the run goes on. An IOS of 0 means
// there is no I/O status to add.
void issue(int n, int ios) {
  FILMSG(n);
  if (ios != 0) svc::MSGOPR(ios);
  svc::MSGUSE(2);
}

// For messages without fields to fill. It does not return: the run ends, or FileDamaged is thrown
// inside a CheckScope.
void fatal(std::string_view routine, int n) {
  FILMSG(n);
  SystemError(routine);
}

// Takes a record from the first source that applies: the unused main directory itself (only for a
// directory), the free chain, or a new record at the end of the file. The buffer comes back
// zeroed, marked changed and not fixed, so the caller must fix it before fetching anything else.
// On failure STATUS is set and the other results are not to be used.
void CREREC(int unit, std::int64_t& recno, int owner, int& buffer, PoolPos& pos, int& main_buf,
            PoolPos& main_pos, int& status) {
  auto& s = S();
  status = 0;
  int mode = 0;
  GFIREC(unit, 1, kOwnerDirectory, main_buf, main_pos, mode);
  if (mode != 0) {
    status = mode;
    return;
  }
  const int mb = main_buf;
  // The main directory stays fixed because the calls below can bring in other records while its
  // header is still being read and changed.
  FIXREC(mb);
  if (owner == kOwnerDirectory && bw(mb, kDirTypeCount) == -1) {
    // The main directory is not in use: it is handed out itself.
    bw(mb, kDirIdent) = -bw(mb, kDirIdent);
    recno = 1;
    buffer = mb;
    pos = main_pos;
    s.changed[mb] = 1;
    RELREC(mb, 0);
    return;
  }
  int b = 0;
  const std::int32_t head = bw(mb, kDirFreeChain);
  if (head == -1) {
    recno = static_cast<std::int64_t>(bw(mb, kDirHighest)) + 1;
    // Extend the file with a zero record; its own content is written when its buffer is.
    static const std::vector<std::int32_t> zeros(kRecordWords, 0);
    int ios = 0;
    WRIFIL(unit, recno, zeros, ios);
    if (ios != 0) {
      issue(-2, ios);
      status = ios;
      RELREC(mb, 0);
      return;
    }
    // Raised only after the write succeeded, so a failed extension leaves the count as it was and
    // the next attempt uses the same number.
    bw(mb, kDirHighest) = static_cast<std::int32_t>(recno);
    s.changed[mb] = 1;
    FREBUF(0, b, pos);
  } else {
    // Record 1 is never free, so a valid chain head lies between 2 and the highest record number.
    if (head < 2 || head > bw(mb, kDirHighest)) fatal("CREREC", -26);
    int rb = 0;
    PoolPos rpos = 0;
    mode = 0;
    GFIREC(unit, head, kOwnerNone, rb, rpos, mode);
    if (mode != 0) {
      status = mode;
      RELREC(mb, 0);
      return;
    }
    const std::int32_t first = bw(rb, 3), last = bw(rb, 4);
    // An empty stack means the free record itself is given out and the chain moves on to its
    // successor. Otherwise the top entry is popped: with words 3 and 4 at 21 and 23, the record
    // listed in word 23 is taken and word 4 becomes 22. After three such takes word 4 is 20, and
    // the fourth call takes the free record.
    if (last < first) {
      recno = head;
      bw(mb, kDirFreeChain) = bw(rb, kDirFreeChain);
    } else {
      // Checked before the stack is read, since a damaged range would index outside the record's
      // buffer.
      if (first < 1 || last > kRecordWords) fatal("CREREC", -26);
      recno = bw(rb, last);
      bw(rb, 4) = last - 1;
      if (recno < 2 || recno > bw(mb, kDirHighest)) fatal("CREREC", -26);
    }
    // Both marks are set before FREBUF looks for a buffer, as the free record's buffer is not
    // fixed and its popped stack must not be lost.
    s.changed[rb] = 1;
    s.changed[mb] = 1;
    // The record may still be in the pool, as the chain head fetched above is. Its buffer is then
    // taken over, because two buffers for one record could overwrite each other's contents on
    // disk.
    b = find_buffer(unit, recno);
    if (b == 0) FREBUF(0, b, pos);
  }
  s.unit[b] = unit;
  s.record[b] = recno;
  s.owner[b] = owner;
  s.slot[b] = -1;
  std::memset(&bw(b, 1), 0, sizeof(std::int32_t) * kRecordWords);
  // The negated identifier tells NEWDIR that the record is fresh. The highest record number is
  // kept in record 1 alone, so other directories carry -1 there.
  if (owner == kOwnerDirectory) {
    bw(b, kDirFreeChain) = -1;
    bw(b, kDirIdent) = -static_cast<std::int32_t>(recno);
    bw(b, kDirHighest) = -1;
  }
  s.changed[b] = 1;
  buffer = b;
  // Computed from the buffer here because FREBUF, which also sets it, is skipped when the record
  // was found in the pool.
  pos = buf_pos(b);
  RELREC(mb, 0);
}

// Puts the record at the head of the free chain, so the one freed last is reused first: deleting
// 12 from a chain 9, 4 gives 12, 9, 4. Only word 1 of the record changes, so its words 3 and 4
// must already describe a valid stack, possibly an empty one.
void DELREC(int unit, std::int64_t recno) {
  auto& s = S();
  if (recno <= 1) fatal("DELREC", -26);
  int rb = 0, mb = 0, mode = 1;
  PoolPos p = 0;
  GFIREC(unit, recno, kOwnerNone, rb, p, mode);
  FIXREC(rb);
  mode = 1;
  GFIREC(unit, 1, kOwnerDirectory, mb, p, mode);
  bw(rb, kDirFreeChain) = bw(mb, kDirFreeChain);
  bw(mb, kDirFreeChain) = static_cast<std::int32_t>(recno);
  s.changed[rb] = 1;
  s.changed[mb] = 1;
  RELREC(rb, 0);
}

}  // namespace detail

// The state is a single flag and not a count, so the end of an inner scope would switch checking
// off for the outer one too.
CheckScope::CheckScope() { detail::S().checking = true; }

// Also runs while FileDamaged unwinds the stack, so later errors end the run again.
CheckScope::~CheckScope() { detail::S().checking = false; }

void SystemError(std::string_view routine) {
  if (detail::S().checking) {
    svc::MSGCLR();
    throw FileDamaged{};
  }
  svc::MSGSYS(routine);
}

using namespace detail;

void BRUVIK(int b_integer, int b_integer2, int b_integer4, int b_real, int b_real4, int b_real8) {
  auto& s = S();
  if (b_integer != 4 || b_integer2 != 4 || b_integer4 != 4 || b_real != 4 || b_real4 != 4 ||
      b_real8 != 8) {
    FILMSG(-1);
    SystemError("BRUVIK");
  }
  if (s.nbuf == 0) {
    int n = 0;
    FSSIZE(2, n);
    // Asks for one buffer less after each refusal, so the pool can end up smaller than FSSIZE
    // proposed; only when not even one buffer fits does the start-up fail.
    while (n > 0) {
      std::int32_t area = 0;
      if (IMEMAL(static_cast<std::int64_t>(n) * kRecordWords, area) != 0) {
        s.pool_area = area;
        s.pool = MEMWDS(area).data();
        break;
      }
      --n;
    }
    if (n == 0) {
      FILMSG(-30);
      SystemError("BRUVIK");
    }
    s.nbuf = n;
    // Buffers are numbered from 1, so the tables have one extra element and index 0 can stand for
    // no buffer.
    s.unit.assign(n + 1, -1);
    s.owner.assign(n + 1, kOwnerNone);
    s.slot.assign(n + 1, -1);
    s.fix.assign(n + 1, 0);
    s.record.assign(n + 1, -1);
    s.changed.assign(n + 1, 0);
    s.order.assign(n + 1, 0);
    s.where.assign(n + 1, 0);
  }
  // Runs at every start-up, so a repeated call empties the buffers and drops all fixes but keeps
  // the allocated pool.
  for (int b = 1; b <= s.nbuf; ++b) {
    clear_buffer(b);
    s.fix[b] = 0;
    s.order[b] = b;
    s.where[b] = b;
  }
  s.first_unfixed = 1;
  s.last_used = 0;
  s.cur_buf = 0;
  s.seed = 1;
  s.last_type_index = -1;
  // Pending key entries are dropped here and not merged, since the directory they belonged to is
  // no longer current.
  s.batch = KeyBatch{};
  s.checked_types.clear();
  s.entered = true;
  s.started = true;
  s.last_error = 0;
}

void BRUVRS(std::string& name, std::string& title, std::string& version, std::string& update,
            std::string& fifth, std::string& date) {
  svc::FillVersion({"BRUVIK", "", "5.5-01", "", "", "10-FEB-2004"},
                   name, title, version, update, fifth, date);
}

namespace {

void negative_unit(std::string_view routine) {
  svc::MSGPUT("BRUVIK-DOV directive not activated!!!");
  svc::MSGPUT("Negative unit no input to $$$$$$");
  svc::MSGTXT(routine);
  SystemError(routine);
}

// Reverses the four bytes: 0x11223344 becomes 0x44332211. Applying it twice gives the value back,
// so reading and writing share it.
std::uint32_t byteswap32(std::uint32_t v) {
  return (v >> 24) | ((v >> 8) & 0xff00U) | ((v << 8) & 0xff0000U) | (v << 24);
}

}  // namespace

// A span shorter than one record is a system error and not a status; a longer one is cut to its
// first 16384 words. On a big-endian machine the words are swapped in a copy, because the caller's
// area is constant.
void WRIFIL(int unit, std::int64_t record, std::span<const std::int32_t> area, int& status) {
  if (unit < 0) negative_unit("WRIFIL");
  if (area.size() < static_cast<std::size_t>(kRecordWords)) SystemError("WRIFIL");
  area = area.first(kRecordWords);
  if constexpr (std::endian::native == std::endian::little) {
    status = plat::ru_write_direct(unit, record, std::as_bytes(area));
  } else {
    std::vector<std::uint32_t> le(kRecordWords);
    for (int i = 0; i < kRecordWords; ++i) le[i] = byteswap32(static_cast<std::uint32_t>(area[i]));
    status = plat::ru_write_direct(unit, record, std::as_bytes(std::span(le)));
  }
}

void REAFIL(int unit, std::int64_t record, std::span<std::int32_t> area, int& status) {
  if (unit < 0) negative_unit("REAFIL");
  if (area.size() < static_cast<std::size_t>(kRecordWords)) SystemError("REAFIL");
  area = area.first(kRecordWords);
  status = plat::ru_read_direct(unit, record, std::as_writable_bytes(area));
  // The area is the caller's to fill, so the swap is done in place.
  if constexpr (std::endian::native != std::endian::little) {
    for (auto& w : area) w = static_cast<std::int32_t>(byteswap32(static_cast<std::uint32_t>(w)));
  }
}

// ---- Message tables ----

namespace {

struct Message {
  const char* line1;
  const char* line2;
};

// The position is the message number: message -n is element n - 1, so -38 is element 37. An entry
// inserted anywhere but at the end would renumber those after it. Runs of dollar signs are fields
// the caller fills afterwards.
constexpr Message kFilMessages[41] = {
    {"ERROR IN NUMBER OF BYTES PER INTEGER,", "INTEGER*2, INTEGER*4, REAL, REAL*4 OR REAL*8."},
    {"FAILURE TO CREATE FILE-RECORD.", nullptr},
    {"ERROR ON CREATION OF NEW DIRECTORY.", nullptr},
    {"ERROR IN DIRECTORY-IDENTIFICATOR.", nullptr},
    {"ERROR IN DIRECTORY-LIST.", nullptr},
    {"ERROR IN BUFFER-POOL POINTERS.", nullptr},
    {"MODEL-FILE WRITE ERROR.", nullptr},
    {"SPLITTING ACROSS FILE-RECORDS NOT IMPLEMENTED.", nullptr},
    {"DATA-TYPE $$$$$$$ DOES NOT EXIST.", nullptr},
    {"DATA-TYPE $$$$$$$ ALREADY EXISTS.", nullptr},
    {"DATA-TYPE $$$$$$; NO. OF KEYS $$$$$$:", "ILLEGAL NUMBER OF SEARCH-KEYS."},
    {"DIRECTORY OVERFLOW.", nullptr},
    {"DATA-TYPE $$$$$$: UNEXPECTED DATA-TYPE ATTRIBUTE.", nullptr},
    {"DATA-TYPE $$$$$$; NO. OF WORDS $$$$$$:", "TOO LARGE OR TOO SMALL DATA-INSTANCE."},
    {"DATA-TYPE $$$$$$: ERROR IN LIST OF DATA-INSTANCES.", nullptr},
    {"DATA-TYPE $$$$$$: ILLEGAL OPERATION.", nullptr},
    {"DATA-TYPE $$$$$$: ERROR IN SEARCH-KEY.", nullptr},
    {"POINTER TO DATA-INSTANCE OUT OF RANGE.", nullptr},
    {"DATA-TYPE $$$$$$; POINTER $$$$$$$:", "ATTEMPT TO ACCESS DELETED DATA-INSTANCE."},
    {"DATA-TYPE $$$$$$; POINTER $$$$$$$:", "ILLEGAL POINTER VALUE."},
    {"BUFFER CAN'T REMAIN FIXED DURING THIS OPERATION.", nullptr},
    {"INDEX TO BUFFER-POOL OUT OF RANGE.", nullptr},
    {"NO. OF WORDS $$$$$$: ILLEGAL SIZE OF BUFFER-AREA.", nullptr},
    {"FAILURE TO RELEASE SCRATCH-AREA.", nullptr},
    {"ERROR IN NUMBER OF CREATED RECORDS.", nullptr},
    {"ATTEMPT TO DELETE MAIN-DIRECTORY OR ILLEGAL", "RECORD NUMBER."},
    {"NO SUCH SEARCH KEY.", nullptr},
    {"INDEX IN DIRECTORY TO DATA-RECORD OUT OF RANGE.", nullptr},
    {"FAILURE TO DIVO MODEL-FILE.", nullptr},
    {"NO BUFFER CAN BE SWAPPED.", nullptr},
    {"TOO MANY PENDING FIXES OF BUFFER.", nullptr},
    {"ALGORITHM NUMBER $$$$$ IS ILLEGAL.", nullptr},
    {"WRONG POSITION OF DUMMY POINTER.", nullptr},
    {"FAILURE TO CREATE DATA-INSTANCE.", nullptr},
    {"NO CURRENT DIRECTORY.", nullptr},
    {"DATA-TYPE $$$$$$: ILLEGAL SEARCH-KEY.", nullptr},
    {"DATA-TYPE $$$$$$: ERROR IN DELETED DATA-INSTANCE.", nullptr},
    {"CAN'T MAKE DELETED MAIN-DIRECTORY CURRENT.", nullptr},
    {"ERROR ON DELETION OF OLD DIRECTORY.", nullptr},
    {"FAILURE TO DIVO SOURCE-DIRECTORY.", nullptr},
    {"NOT CALLED IFILST.", nullptr},
};

constexpr Message kFpgMessages[1] = {{"OUTSIDE RANGE OF DATA-INSTANCE.", nullptr}};
constexpr Message kFaxMessages[2] = {{"INCONSISTENCY IN TWO-WAY LIST.", nullptr},
                                     {"NEW ELEMENT CONTAINED IN TWO-WAY LIST.", nullptr}};

// N is deduced from the table, so the range test follows its size: with 41 entries, -1 to -41 are
// accepted, while 0, positive numbers and -42 go to MSGILL.
template <std::size_t N>
void put_message(std::string_view routine, const Message (&table)[N], int n) {
  if (n >= 0 || -n > static_cast<int>(N)) {
    svc::MSGILL(routine, "INVALID MESSAGE NUMBER", n);
    return;
  }
  const Message& m = table[-n - 1];
  svc::MSGPUT(m.line1);
  if (m.line2 != nullptr) svc::MSGPUT(m.line2);
}

}  // namespace

void FILMSG(int n) { put_message("FILMSG", kFilMessages, n); }
void FPGMSG(int n) { put_message("FPGMSG", kFpgMessages, n); }
void FAXMSG(int n) { put_message("FAXMSG", kFaxMessages, n); }

int BufferCount() { return S().nbuf; }

// The area is freed first, because the fresh state no longer holds its handle. An area of 0 means
// no pool was allocated.
void bruvik_reset_for_tests() {
  auto& s = S();
  if (s.pool_area != 0) MEMFRE(s.pool_area);
  s = BruvikState{};
}

}  // namespace store
