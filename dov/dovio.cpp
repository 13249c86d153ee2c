// File level of the data handling system: transfers, counters, commit, close, message lines.
#include "dov/dovio.h"

#include <limits>
#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "dov/dovarea.h"
#include "dov/dovfil.h"
#include "platform/dovfile.h"
#include "platform/recio.h"
#include "services/files.h"
#include "services/tovrik.h"

namespace dov {
namespace {

// Moves words between buffers and files named by catalogue index, keeping the catalogue's length,
// position and transfer counter in step with what was moved. Direct-access transfers go through
// IOUT00, which checks the call, rounds writes up to whole sectors and hands over to FilMove;
// sequential records go through ITPO00 to the record units. The sign of the index chooses the
// direction, and IINP00 and ITPI00 are the same routines with the sign turned. The report helpers
// send a failure to both the print unit and the paged output.
constexpr std::size_t kLine = 131;

struct IoState {
  i64 last_errnum = 0;  // system error number of the last transfer
  i64 last_result = 0;
};
IoState& io_state() {
  static IoState s;
  return s;
}

std::string padded(std::string_view text, std::size_t length) {
  std::string line(text.substr(0, std::min(text.size(), length)));
  line.resize(length, ' ');
  return line;
}

// Five blanks, TEXT and VALUE in 10 columns: to CMSG00 as it is, to the print output with the
// five blanks replaced by " *** ".
void report_check(std::string_view header, std::string_view text, const std::string& value) {
  PrintLine(header);
  std::string line = padded("     " + std::string(text) + value, kLine);
  CMSG00(line, kLine);
  // The mark is as long as the five blanks it replaces, so the columns behind it do not shift.
  line.replace(0, 5, " *** ");
  svc::WRLINE(std::string_view(line));
}

void report_transfer_failure(bool write, i64 result, i64 errnum) {
  const std::string text = write ? "Error status from direct access CIO write:"
                                 : "Error status from direct access CIO read:";
  const char* header = write ? " *** ERROR ***  Error detected in IOUT00 "
                             : " *** ERROR ***  Error detected in IOUT00( module IINP00) ";
  report_check(header, text, I(result, 10) + " Errno:" + I(errnum, 10));
  PassErrnoLine(errnum);
}

void report_unit_failure(std::string_view header, std::string_view first, i64 unit,
                         std::string_view second, int ios) {
  PrintLine(header);
  std::string line =
      padded("     " + std::string(first) + I(unit, 10) + std::string(second) + I(ios, 10), kLine);
  CMSG00(line, kLine);
  line.replace(0, 5, " *** ");
  svc::WRLINE(std::string_view(line));
  // 126 characters behind five blanks fill the 131 columns exactly; the trailing blanks are then
  // cut so that both outputs end with the text.
  std::string text(126, ' ');
  svc::IOSTXT(ios, text);
  std::string again = padded("     " + text, kLine);
  std::size_t n = again.size();
  while (n > 0 && again[n - 1] == ' ') --n;
  PassLine(again.substr(0, n), n);
}

// Callers test for a negative result, so a status of 5 comes back as -5 while -5 stays as it is.
i64 minus_status(int ios) { return ios > 0 ? -ios : ios; }

}  // namespace

void PassLine(std::string_view line, std::size_t length) {
  const std::string text = padded(line, length);
  CMSG00(text, static_cast<i64>(length));
  svc::WRLINE(std::string_view(text));
}

void PassErrnoLine(i64 errnum) {
  // Filled with NULs so that the first one marks the end of the message; a text that fills all 126
  // characters has none and is taken whole.
  std::string text(126, '\0');
  svc::ErrnoText(static_cast<int>(errnum), text);
  const std::size_t end = text.find('\0');
  const std::string line = "     " + text.substr(0, end == std::string::npos ? text.size() : end);
  PassLine(line, line.size());
}

i64 IOUT00(i64 indx, i64 nw, std::span<i64> buffer, i64 ipos, i64 indi) {
  IoState& st = io_state();
  const i64 f = indx < 0 ? -indx : indx;
  const bool write = indx < 0;
  const char* header = write ? " ** ERROR ** : Error detected in IOUT00 "
                             : " ** ERROR ** : Error detected in IOUT00( module IINP00) ";
  if (f == 0) {
    report_check(" ** ERROR ** : Error detected in IOUT00( module IINP00) ", "INDU equal 0 ",
                 I(f, 10));
    return st.last_result = -1;
  }
  const i64 sector = NWS(f);
  // The sector length is tested first because the remainder would divide by zero. With sectors of
  // 512 words, address 1024 passes and 1000 is refused.
  if (sector <= 0 || ipos < 0 || ipos % sector != 0) {
    report_check(header, "Transfer address not at start of sector : ", I(ipos, 10));
    return st.last_result = -1;
  }
  if (nw == 0) {
    report_check(header, "Warning: Called with zero words", "");
    return st.last_result = 0;
  }
  if (nw < 0) {
    report_check(header, "Negative number of words : ", I(nw, 10));
    return st.last_result = -1;
  }
  if (nw > static_cast<i64>(buffer.size())) {
    report_check(header, "Transfer longer than the buffer : ", I(nw, 10));
    return st.last_result = -1;
  }
  i64 count = nw;
  // With sectors of 512 words, a write of 700 becomes 1024, and 1024 is also what a full transfer
  // returns and counts. The extra words come from BUFFER, so its size is tested again below.
  if (write && count % sector != 0) count += sector - count % sector;  // whole sectors
  // Byte positions of the file stay within 64 bits.
  if (count > std::numeric_limits<i64>::max() / 8 - ipos) {
    report_check(header, "Transfer address outside the file : ", I(ipos, 10));
    return st.last_result = -1;
  }
  if (!write) {
    // A length of zero or more is the real end of the file and cuts the read: with 1000 words
    // known, a read of 1024 from 512 becomes 488. A negative length sets no limit, and the
    // transfer itself finds the end.
    const i64 known = NWFILE(f);
    if (known >= 0 && count > known - ipos) {
      if (ipos >= known) return st.last_result = -3;
      count = known - ipos;
    }
  }
  if (count > static_cast<i64>(buffer.size())) {
    report_check(header, "Transfer longer than the buffer : ", I(count, 10));
    return st.last_result = -1;
  }
  i64 errnum = 0, result = 0;
  FilMove(IUIDNT(f), write ? 1 : 2, ipos, count, buffer.data(), errnum, result);
  st.last_errnum = errnum;
  if (!write && result == 0) return st.last_result = -3;
  if (result <= 0) {
    // A write that moved nothing gets a code of its own, since 0 is the answer to a call with zero
    // words.
    if (write && result == 0) result = -100;
    report_transfer_failure(write, result, errnum);
    // A full disk is also raised in the global error flag; the report above has already printed
    // the file layer's own result.
    if (errnum == plat::kDovNoSpace) {
      Params().IERR = -7;
      result = -7;
    }
    return st.last_result = result;
  }
  // A negative counter means that counting is off. The counter belongs to INDI, which need not be
  // the file transferred.
  if (NWTRC(indi) >= 0) NWTRC(indi) += result;
  // A known length grows when a write passes it. A negative one holds minus the furthest word
  // reached so far, by reads as well as writes: -512 becomes -1024 after a transfer ending at
  // 1024.
  i64& length = NWFILE(f);
  if (length >= 0) {
    if (write && ipos + result > length) length = ipos + result;
  } else if (ipos + result > -length) {
    length = -(ipos + result);
  }
  return st.last_result = result;
}

i64 IINP00(i64 indx, i64 nw, std::span<i64> buffer, i64 ipos, i64 indi) {
  return IOUT00(-indx, nw, buffer, ipos, indi);
}

i64 ITRB00(i64 indx) {
  // Zero also switches counting on again after IWAT00 has set the counter to -1.
  NWTRC(indx < 0 ? -indx : indx) = 0;
  return 0;
}

i64 ITRA00(i64 indx) { return ITRB00(indx); }

i64 ICHK00(i64 indx, i64 j) {
  // INDX decides whether counting is on, but the count returned and cleared is that of J; with
  // counting off, J keeps its count.
  if (NWTRC(indx < 0 ? -indx : indx) < 0) return 0;
  const i64 n = NWTRC(j);
  NWTRC(j) = 0;
  return n;
}

i64 IWAT00(i64 indx) {
  NWTRC(indx < 0 ? -indx : indx) = -1;
  return 0;
}

i64 ICOM00(i64 indx) {
  const i64 f = indx < 0 ? -indx : indx;
  if (IORG(f) != 2) return 0;
  i64 errnum = 0, result = 0;
  FilCommit(IUIDNT(f), errnum, result);
  io_state().last_errnum = errnum;
  return result;
}

i64 ICLO00(i64 indx) {
  const i64 f = indx < 0 ? -indx : indx;
  // Organisation 2 is a descriptor of the file layer; any other is a unit of the record layer,
  // whose status needs its sign set by minus_status.
  if (IORG(f) == 2) {
    i64 errnum = 0, result = 0;
    FilClose(IUIDNT(f), errnum, result);
    if (result < 0) {
      report_check(" *** ERROR ***  Error detected in ICLO00 ",
                   "Error status from direct access CIO close:", I(result, 10) + " Errno:" +
                   I(errnum, 10));
      PassErrnoLine(errnum);
    }
    return result;
  }
  const int ios = plat::ru_close(static_cast<int>(IUIDNT(f)));
  if (ios != 0) {
    report_unit_failure("  ** ERROR **   Error detected in ICLO00", "Error closing unit:",
                        IUIDNT(f), ". Status is:", ios);
    return minus_status(ios);
  }
  return 0;
}

void ITPO00(i64 indx, std::span<i64> buffer) {
  const i64 f = indx < 0 ? -indx : indx;
  const i64 n = std::max<i64>(NWS(f), 0);
  const int unit = static_cast<int>(IUINP(f));
  int ios;
  if (n > static_cast<i64>(buffer.size())) {
    ios = plat::kIosRecordLength;
  } else if (indx < 0) {
    ios = plat::ru_write_record(
        unit, std::as_bytes(buffer.subspan(0, static_cast<std::size_t>(n))));
  } else {
    // The record is read aside first, so one of the wrong length leaves BUFFER untouched.
    std::vector<std::byte> data;
    ios = plat::ru_read_record(unit, data);
    if (ios == 0 && static_cast<i64>(data.size()) != 8 * n) ios = plat::kIosRecordLength;
    if (ios == 0) std::memcpy(buffer.data(), data.data(), data.size());
  }
  if (ios != 0) {
    if (indx < 0)
      report_unit_failure(" *** ERROR ***  Error detected in ITPO00", "Error writing on unit : ",
                          unit, ". Status is :", ios);
    else
      report_unit_failure(" *** ERROR ***  Error detected in ITPI00", "Error reading on unit:",
                          unit, ". Status is:", ios);
    return;
  }
  // Reached only after a good transfer, so a failed one leaves counter, length and position as
  // they were.
  if (NWTRC(f) >= 0) NWTRC(f) += n;
  // NXTWRD counts from 1: at position 513 a record of 512 words ends at word 1024, and the next
  // starts at 1025.
  const i64 end = NXTWRD(f) + n - 1;
  if (indx < 0)
    NWFILE(f) = end;
  else if (NWFILE(f) < 0 && end > -NWFILE(f))
    NWFILE(f) = -end;
  NXTWRD(f) += n;
}

// As in IINP00 the sign is turned, so a positive INDX writes a record.
void ITPI00(i64 indx, std::span<i64> buffer) { ITPO00(-indx, buffer); }

i64 ITPR00(i64 indx) {
  const i64 f = indx < 0 ? -indx : indx;
  const int ios = plat::ru_rewind(static_cast<int>(IUINP(f)));
  if (ios != 0) {
    report_unit_failure("  ** ERROR **   Error detected in ITPR00", "Error rewinding unit:",
                        IUINP(f), ". Status is:", ios);
    return minus_status(ios);
  }
  NXTWRD(f) = 1;
  return 0;
}

i64 ITPB00(i64 indx) {
  const i64 f = indx < 0 ? -indx : indx;
  const int ios = plat::ru_backspace(static_cast<int>(IUINP(f)));
  if (ios != 0) {
    report_unit_failure("  ** ERROR **  Error detected in ITPB00", "Error backspaceing unit:",
                        IUINP(f), ". Status is:", ios);
    return minus_status(ios);
  }
  NXTWRD(f) -= NWS(f);
  // Backspacing at the first record would give a position below 1, the lowest there is.
  if (NXTWRD(f) <= 0) NXTWRD(f) = 1;
  return 0;
}

// Asking for the length also clears the file's transfer counter when counting is on. A negative
// length is returned without its sign, as the furthest word reached.
i64 ILEN00(i64 indx) {
  const i64 f = indx < 0 ? -indx : indx;
  (void)ICHK00(f, f);
  return NWFILE(f) < 0 ? -NWFILE(f) : NWFILE(f);
}

i64 IREC00(i64 op, i64 unit, i64 recno, std::span<i64> buffer, i64 nw) {
  // A count above the buffer's size is cut to it, and zero or less gives an empty record.
  const std::size_t n =
      nw <= 0 ? 0 : static_cast<std::size_t>(std::min<i64>(nw, static_cast<i64>(buffer.size())));
  const int u = static_cast<int>(unit);
  if (op == 1) return plat::ru_write_direct(u, recno, std::as_bytes(buffer.subspan(0, n)));
  if (op == 2) {
    const int ios = plat::ru_read_direct(u, recno, std::as_writable_bytes(buffer.subspan(0, n)));
    return (ios == plat::kIosNoRecord || ios == plat::kIosEnd) ? -3 : ios;
  }
  return -999;
}

void CMSG00(std::string_view text, i64 length) {
  const std::size_t n = length <= 0 ? 0 : std::min<std::size_t>(text.size(), length);
  PrintLine(" ROUTINE CMSG00 CALLED:");
  PrintLine(" " + std::string(text.substr(0, n)));
}

i64 MSGA00(std::string_view text) {
  PrintLine(" " + padded(text, 120));
  PrintLine(" ROUTINE MSGA00 CALLED:");
  return 0;
}

void MSGH00(i64 nchar, std::span<const i64> words) {
  std::string line(120, ' ');
  const i64 n = std::clamp<i64>(nchar, 0, 60);
  // Whole words are copied: NCHAR = 10 takes 3 words and so 12 characters. The limit of 60 means
  // at most 15 words, well inside the line.
  const std::size_t nwords = std::min<std::size_t>((n + 3) / 4, words.size());
  for (std::size_t k = 0; k < nwords; ++k) {
    // The text of a word sits in its first four bytes (little-endian on file and in memory).
    const auto u = static_cast<std::uint64_t>(words[k]);
    for (int b = 0; b < 4; ++b) line[4 * k + b] = static_cast<char>((u >> (8 * b)) & 0xff);
  }
  CMSG00(line, 120);
}

i64 MSGW00() {
  PrintLine(" DUMMY ROUTINE MSGW00 CALLED:");
  return 0;
}

void dovio_reset_for_tests() { io_state() = IoState{}; }

}  // namespace dov
