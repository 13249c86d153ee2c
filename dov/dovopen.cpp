// OPEN00 and the storage opens of the data handling system.
#include "dov/dovopen.h"

#include <string>
#include <vector>

#include "dov/dovalloc.h"
#include "dov/dovarea.h"
#include "dov/dovcat.h"
#include "dov/dovcda.h"
#include "dov/dovfil.h"
#include "dov/dovio.h"
#include "dov/dovmdf.h"
#include "dov/dovmdw.h"
#include "dov/dovpar.h"
#include "dov/dovpool.h"
#include "services/wikora.h"

namespace dov {
namespace {

// Values are set six wide, 20 to a line. The loop also ends at the end of the span, so a count
// larger than the array prints just what is there. The partial line at the end is printed only
// when it holds more than the 5-blank indent, so 20 values give one line and no empty one after
// it.
void print_array(std::string_view label, std::span<const i64> values, i64 count) {
  PrintBlank();
  PrintLine("     " + std::string(label));
  std::string line = "     ";
  for (i64 k = 0; k < count && k < static_cast<i64>(values.size()); ++k) {
    line += I(values[static_cast<std::size_t>(k)], 6);
    if (k % 20 == 19) {
      PrintLine(line);
      line = "     ";
    }
  }
  if (line.size() > 5) PrintLine(line);
}

void entering_trace(i64 ncda, i64 nmdf, i64 nsf, i64 nwr, std::span<const i64> mnwsr,
                    std::span<const i64> mnws, std::span<const i64> mcdfu,
                    std::span<const i64> mmdfu, std::span<const i64> msfu) {
  PrintBlank();
  PrintLine("     ENTERING OPEN00 : NCDA=" + I(ncda, 4) + " NMDF=" + I(nmdf, 4) + " NSF=" +
            I(nsf, 4) + " NWR=" + I(nwr, 5));
  if (nsf > 0) print_array(" MNWSR=", mnwsr, nsf);
  if (nmdf > 0) print_array(" MNWS=", mnws, nmdf);
  // MCDFU holds two units, the master file's and the CD-file's, whatever the number of CD-arrays.
  if (ncda > 0) print_array(" MCDFU=", mcdfu, 2);
  if (nmdf > 0) print_array(" MMDFU=", mmdfu, nmdf);
  if (nsf > 0) print_array(" MSFU=", msfu, nsf);
}

// Reads an argument array with a 0-based index and gives 0 outside it. Callers lean on that: a
// unit missing from a short array counts as unit 0, which reserves a packet without opening a
// file.
i64 at(std::span<const i64> v, i64 k) {
  return k >= 0 && k < static_cast<i64>(v.size()) ? v[static_cast<std::size_t>(k)] : 0;
}

// Sets the error code and prints the report, but does not leave MDOP00; the caller must return
// right after it.
void mdop_fail(i64 code, const std::string& message) {
  Params().IERR = code;
  if (!message.empty()) PrintLine("     " + message);
  PrintErrorReturn("MDOP00", code);
}

// Room check of the storage opens: at least 3 buffers of the entry block size must fit.
bool room_for_buffers(i64 nwr_entry) {
  // NEXT is the first free word and LENGT the last one, hence the +1. Each buffer takes 5 words
  // beyond its block: with LENGT=1000, NEXT=91 and blocks of 200 words, 910 / 205 gives 4 buffers,
  // which is enough.
  const i64 nbuf = (Params().LENGT - Area().NEXT + 1) / (nwr_entry + 5);
  return nbuf >= 3;
}

// The CD-array storage on a master file and a CD-file (CDOP00 with both units positive).
// EXISTING: storage an earlier run left (no zero directory blocks); FIRST: opened before any
// other file, so the master file may set the block size.
void open_cd_files(i64 ncda, i64& nwr, i64 master, i64 cdfile, bool existing, bool first) {
  DovParams& p = Params();
  DovArea& a = Area();
  const i64 nwr_entry = nwr;
  // Copies, so that the caller's unit numbers stay as they are; the packets store the values as
  // they stand after CATUNT.
  i64 iu_master = master, iu_cd = cdfile;
  auto fail = [&](i64 code) {
    p.IERR = code;
    PrintErrorReturn("CDOP00", code);
    PrintLine("     MASTER-FILE AND CD-FILE OPENED ON UNITS" + I(iu_master, 4) + " AND" +
              I(iu_cd, 4) + " FOR" + I(ncda, 5) + " CD-ARRAYS WITH BLOCKSIZE " + I(nwr, 6));
  };
  i64 bs = nwr, len_master = 0;
  if (CATUNT(iu_master, bs, len_master) < 0) return fail(-1);
  // The master file's catalogued block size wins only while no other file is open. Once packets or
  // buffers have been planned for another size, a difference ends the open with -5.
  if (bs != nwr) {
    if (!first) {
      PrintLine("     **** ERROR **** BLOCKSIZE ON MD-FILES DO NOT CORRESPOND TO MASTER FILE AND "
                "CD-FILE BLOCKSIZE");
      PrintLine(" OR MASTER FILE AND CD-FILE BLOCKSIZE DO NOT CORRESPOND");
      return fail(-5);
    }
    if (p.IPSWCD >= 0) PrintLine("     BLOCKSIZE CHANGED FROM " + I(nwr, 6) + " TO" + I(bs, 6));
    // NWR is passed by reference, so the new size reaches the caller of CDOP00 as well as the
    // shared parameters.
    nwr = bs;
    p.NWR = bs;
  }
  // Fills a packet with no transfer recorded on it: Back and Fwd name the packet itself, which is
  // a chain of one.
  auto fill_packet = [&](i64 indx, i64 iu, i64 len) {
    PkNWSI(indx) = nwr;
    PkMaxLength(indx) = len;
    PkUNIT(indx) = iu;
    Back(indx) = indx;
    Fwd(indx) = indx;
    PkMRC(indx) = 0;
  };
  // The index lies 18 words past the first word of the packet, so it must be taken before NEXT
  // moves on.
  const i64 mindx = a.NEXT + 18;
  a.NEXT += kPacketLength;
  fill_packet(mindx, iu_master, len_master);
  i64 bs_cd = nwr, len_cd = 0;
  if (CATUNT(iu_cd, bs_cd, len_cd) < 0) return fail(-1);
  // The CD-file has no say in the block size; it must match what the master file has settled.
  if (bs_cd != nwr) return fail(-5);
  // Both files are addressed by word position, so a sequential file cannot serve for either.
  if (len_master == kMaxSequentialLength || len_cd == kMaxSequentialLength) return fail(-4);
  a.cdb = a.NEXT + 18;
  a.NEXT += kPacketLength;
  fill_packet(a.cdb, iu_cd, len_cd);
  for (i64 k = 1; k <= ncda; ++k) {
    // Each CD-array owns the four words D-2 to D+1. For K=1 they are cdb+2 to cdb+5 and for K=2
    // cdb+6 to cdb+9, so neighbours do not overlap. D itself is the array's index, and the words
    // D-1 and D start out naming it.
    const i64 d = a.cdb + 4 * k;
    BA(d - 2) = iu_cd;
    BA(d - 1) = d;
    BA(d) = d;
    BA(d + 1) = 0;
    a.NEXT += 4;
    if (p.IPSWCD > 0) PrintLine("     CD-ARRAY INDX=" + I(d, 8));
  }
  // The master file needs one directory block for each CD-array: 10 arrays with blocks of 512
  // words need 5120 words.
  if (len_master < ncda * nwr) return fail(-3);
  // Directory blocks of existing storage must be left alone, since zeroing them would lose the
  // arrays they describe.
  if (!existing) {
    // One zero directory block for every CD-array.
    std::vector<i64> zeros(static_cast<std::size_t>(nwr), 0);
    for (i64 k = 0; k < ncda; ++k)
      if (IINP00(iu_master, nwr, zeros, k * nwr, iu_master) <= 0) return fail(-7);
  }
  PkMRC(mindx) = ncda * nwr;
  if (!room_for_buffers(nwr_entry)) return fail(-2);
  // Set last, when the checks have passed. CDOP00 puts master_indx to 0 beforehand, so a failed
  // open leaves it at 0.
  a.master_indx = mindx;
  a.master_blocks = ncda;
  a.cd_blocks = 0;
  if (p.IPSWCD >= 0) {
    PrintLine("     MASTER-FILE AND CD-FILE OPENED ON UNITS" + I(iu_master, 4) + " AND" +
              I(iu_cd, 4) + " FOR" + I(ncda, 5) + " CD-ARRAYS WITH BLOCKSIZE " + I(nwr, 6));
    PrintBlank();
  }
}

}  // namespace

// Builds the version text as 7 + 7 + 1 + 11 + 3 = 29 characters when the fields keep their widths,
// then pads it to 30.
void VERS00(std::string& text) {
  // Version 7 characters, date 11, as the library's version routine reports them.
  std::string name(8, ' '), title(40, ' '), version(7, ' '), update(8, ' '), fifth(8, ' '),
      date(11, ' ');
  svc::CALVRS(kLibraryVersionKey, name, title, version, update, fifth, date);
  const bool single = name.substr(0, 7) == "DIRAVOD";
  text = "KAVRIN " + version + "/" + date + (single ? "/SP" : "/DP");
  text.resize(30, ' ');
}

// Rounds the byte count up to 8-byte words, so 17 bytes take 3 words. INDEX stays 0 when the size
// is not positive or the area could not be added, and callers must test for that.
void BUAL01(i64 nbytes, i64& index) {
  index = 0;
  if (nbytes <= 0) return;
  if (AddExtendedArea((nbytes + 7) / 8)) index = Area().ext_first;
}

// Cuts the extended area off the end of BA, so it must still be the last thing there. INDEX is
// tested for zero but not used to find the area: a nonzero value releases the whole of it. A
// second call finds ext_words at 0 and just clears INDEX.
void BURL01(i64& index) {
  DovArea& a = Area();
  if (index != 0 && a.ext_words > 0) {
    a.ba.resize(a.ba.size() - static_cast<std::size_t>(a.ext_words));
    a.ext_words = 0;
    a.ext_first = 0;
  }
  index = 0;
}

// Gives MD-file J the packet at kPacketLength * J, so packet positions follow the argument order
// even when some files are merely reserved. The first failure sets IERR and ends the loop, leaving
// later packets unfilled. NWR comes back changed if a file brings another block size.
void MDOP00(i64 nmdf, i64& nwr, std::span<const i64> mnws, std::span<const i64> mmdfu,
            std::span<i64> len) {
  DovParams& p = Params();
  DovArea& a = Area();
  // An error from an earlier step is kept; the caller must clear IERR before a new open.
  if (p.IERR < 0) return;
  if (!ClearArea()) {
    mdop_fail(-2, "*** BUFFER AREA" + I(p.LENGT, 8) + " WORDS TOO SMALL FOR BUFFER SIZE" +
                      I(nwr + 5, 5) + " WORDS ***");
    return;
  }
  p.NWR = nwr;
  p.NMDF = nmdf;
  a.tw.line_counter = 0;
  a.clock = 1;
  const i64 nwr_entry = nwr;
  bool changed = false;
  for (i64 j = 1; j <= nmdf; ++j) {
    const i64 indx = kPacketLength * j;
    const i64 unit = at(mmdfu, j - 1) < 0 ? -at(mmdfu, j - 1) : at(mmdfu, j - 1);
    const i64 want = at(mnws, j - 1);
    // Unit 0 reserves the packet without opening a file. The mark -1 tells it from an opened one,
    // and the requested size is kept as given. LEN is not set for it.
    if (unit == 0) {
      PkMark(indx) = -1;
      PkPrecision(indx) = p.NIPRL;
      PkNWSI(indx) = want;
      Back(indx) = indx;
      Fwd(indx) = indx;
      if (p.IPSWMD >= 0)
        PrintLine("     MD-FILE" + I(j, 5) + " RESERVED IO PACKET WITH INDEX" + I(a.NEXT, 4));
      a.NEXT += kPacketLength;
      continue;
    }
    if (want == 0) {
      mdop_fail(-6, "*** MNWS(I)=0 I=" + I(j, 8) + " ILLEGAL FOR STANDARD VERSION ***");
      return;
    }
    // A request of 1 means the common block size, and a negative one gives the size by its
    // magnitude. With NWR=512, requests of 1, 1024 and -256 ask for 512, 1024 and 256 words.
    i64 bs = want == 1 ? p.NWR : (want >= 2 ? want : -want);
    i64 iu = unit;
    i64 maxlen = 0;
    const i64 st = CATUNT(iu, bs, maxlen);
    if (st < 0) {
      mdop_fail(-1, "*** FILE NOT ESTABLISHED. STATUS:" + I(st, 8) + " WORDS ***");
      return;
    }
    // A catalogued size that is neither the common nor the requested one becomes the common size,
    // but just once. With NWR=512 and requests of 1, a first file of 1024 words changes NWR to
    // 1024, and a later one of 2048 fails with -5.
    if (bs != p.NWR && bs != want && bs != -want) {
      if (changed) {
        mdop_fail(-5, "**** ERROR **** BLOCKSIZE DIFFER FROM ONE MD-FILE TO ANOTHER");
        return;
      }
      if (p.IPSWMD >= 0)
        PrintLine("     BLOCKSIZE CHANGED FROM " + I(p.NWR, 6) + " TO " + I(bs, 6));
      p.NWR = bs;
      nwr = bs;
      changed = true;
    }
    if (j - 1 < static_cast<i64>(len.size())) len[static_cast<std::size_t>(j - 1)] = maxlen;
    PkMark(indx) = 0;
    // Two values packed in one word: NSPI in the thousands and NIPRL below them, so 2 and 4 give
    // 2004.
    PkPrecision(indx) = 1000 * p.NSPI + p.NIPRL % 1000;
    // The form of the request survives in the packet: positive for an explicit size, negative for
    // a negative request, and 1 for the common size.
    PkNWSI(indx) = want >= 2 ? bs : (want < 0 ? -bs : 1);
    PkMaxLength(indx) = maxlen;
    PkUNIT(indx) = iu;
    Back(indx) = indx;
    Fwd(indx) = indx;
    PkMRC(indx) = 0;
    if (p.IPSWMD >= 0)
      PrintLine("     MD-FILE" + I(j, 5) + " OPENED ON UNIT" + I(unit, 4) + " WITH INDEX" +
                I(iu, 4) + " MAX LENGTH=" + I(maxlen, 12) + " WORDS AND BLOCKSIZE=" + I(bs, 6));
    a.NEXT += kPacketLength;
    if (maxlen == kMaxSequentialLength) {
      mdop_fail(-3, "*** ADDRESSABLE FILE ON MAGNETIC TAPE ILLEGAL FOR STANDARD VERSION ***");
      return;
    }
  }
  if (!room_for_buffers(nwr_entry)) {
    mdop_fail(-2, "*** BUFFER AREA" + I(p.LENGT - a.NEXT + 1, 8) +
                      " WORDS TOO SMALL FOR BUFFER SIZE" + I(nwr_entry + 5, 5) + " WORDS ***");
    return;
  }
  a.tw.last_layer = 2;
}

// Places the save-file packets behind those of the MD-files, so p.NMDF must already be right.
// MNWSR is updated in place with the block size that CATUNT settles.
void SAOP00(i64 nsf, std::span<i64> mnwsr, std::span<const i64> msfu) {
  DovParams& p = Params();
  DovArea& a = Area();
  if (p.IERR < 0) return;
  p.NSF = nsf;
  auto fail = [&](i64 code) {
    p.IERR = code;
    PrintErrorReturn("SAOP00", code);
  };
  if (a.NEXT < 0) return fail(-4);
  // NEXT is still 0 when no MD-files were opened; the area must then be cleared here before a
  // packet is written.
  if (a.NEXT == 0 || a.ba.empty()) {
    if (!ClearArea()) return fail(-4);
  }
  for (i64 j = 1; j <= nsf; ++j) {
    const i64 indx = kPacketLength * (p.NMDF + j);
    const i64 u = at(msfu, j - 1);
    i64& bs = mnwsr[static_cast<std::size_t>(j - 1)];
    if (u == 0) {
      if (p.IPSWSA >= 0)
        PrintLine("     SAVE-FILE" + I(j, 3) + " RESERVED IO PACKET WITH INDEX" + I(a.NEXT, 4));
      a.NEXT += kPacketLength;
      PkNWSI(indx) = bs;
      PkMaxLength(indx) = 0;
      PkUNIT(indx) = 0;
      continue;
    }
    i64 iu = -u;
    i64 length = 0;
    if (CATUNT(iu, bs, length) < 0) return fail(-1);
    const bool tape = length == kMaxSequentialLength || p.IPSWSA < 0;
    if (p.IPSWSA >= 0) {
      std::string line = "     SAVE-FILE" + I(j, 3) + " OPENED ON UNIT" + I(u, 4) + " WITH INDEX" +
                         I(iu, 4);
      if (tape)
        line += " ON MAGNETIC TAPE WITH BLOCKSIZE=" + I(bs, 6) + " WORDS";
      else
        line += " MAX LENGTH=" + I(length, 10) + " WORDS AND BLOCKSIZE=" + I(bs, 6) + " WORDS";
      PrintLine(line);
    }
    a.NEXT += kPacketLength;
    BA(indx - 8) = tape ? -1 : 0;
    PkNWSI(indx) = bs;
    PkMaxLength(indx) = length;
    PkUNIT(indx) = iu;
    NWTRC(iu) = 0;
  }
}

// Chooses the CD storage by the units: both positive opens files, a negative master unit keeps the
// arrays in memory, and what remains just reserves the space. A negative NCDA stands for existing
// storage and comes back positive.
void CDOP00(i64& ncda, i64& nwr, std::span<const i64> mcdfu) {
  DovParams& p = Params();
  DovArea& a = Area();
  if (p.IERR < 0) return;
  p.NCDF = 2;
  const i64 ncda_in = ncda;
  if (ncda < 0) ncda = -ncda;
  p.NCDA = ncda;
  p.NWR = nwr;
  // Starts the transfer record afresh but carries the line counter over.
  a.tw = TransferWords{0, 0, 0, 0, 0, 0, 0, a.tw.line_counter, 2};
  auto fail = [&](i64 code) {
    p.IERR = code;
    PrintErrorReturn("CDOP00", code);
  };
  const bool existing = ncda_in < 0;
  if (a.NEXT < 0) return fail(-1);
  const bool first = a.NEXT == 0 || a.ba.empty();
  if (first) {
    if (!ClearArea()) return fail(-2);
  } else {
    // The first word behind the MD-file and save-file packets; with 2 and 1 of them it is 3 *
    // kPacketLength + 1.
    a.NEXT = kPacketLength * (p.NMDF + p.NSF) + 1;
  }
  const i64 master = at(mcdfu, 0), cdfile = at(mcdfu, 1);
  a.master_indx = 0;
  if (master > 0 && cdfile > 0) return open_cd_files(ncda, nwr, master, cdfile, existing, first);
  a.cd_in_memory = false;
  a.cd_memory.clear();
  if (master < 0) {
    // Virtual memory: every CD-array is placed, each in a space of its own that grows as it is
    // written (one location for them all would hold only CD-array 1, one word long).
    p.NCDF = 0;
    a.cdb = kPacketLength * (p.NMDF + p.NSF);
    a.cd_in_memory = true;
    // CD-arrays are numbered from 1, so element 0 is left empty.
    a.cd_memory.assign(static_cast<std::size_t>(ncda + 1), {});
    for (i64 k = 1; k <= ncda; ++k) {
      const i64 d = a.cdb + 4 * k;
      BA(d - 2) = 0;
      // In memory this word holds the CD-array's number, which is its place in cd_memory, and not
      // its index as with files.
      BA(d - 1) = k;
      BA(d) = 0;
      BA(d + 1) = 0;
      a.NEXT += 4;
      if (p.IPSWCD > 0) PrintLine("     CD-ARRAY INDX=" + I(d, 8));
    }
    if (!room_for_buffers(nwr)) return fail(-2);
    if (p.IPSWCD >= 0)
      PrintLine("     CD-STORAGE OPENED IN VIRTUAL MEMORY FOR" + I(ncda, 5) + " CD-ARRAYS IN" +
                I(ncda, 5) + " BUFFERS");
    return;
  }
  p.NCDF = 0;
  // Room for the two file packets and the four words of each CD-array, with nothing filled in.
  a.NEXT += 2 * kPacketLength + 4 * ncda;
}

// Checks the arguments, then opens MD-files, save-files and CD storage in that order, because each
// step lays its packets behind those of the step before. Spare packets, the buffer pool, and the
// accounts with their control headers follow. The outcome is left in IERR.
void OPEN00(i64& ncda, i64 nmdf, i64& nsf, i64& nwr, std::span<i64> mnwsr,
            std::span<const i64> mnws, std::span<const i64> mcdfu, std::span<const i64> mmdfu,
            std::span<const i64> msfu) {
  DovParams& p = Params();
  DovArea& a = Area();
  p.IERR = 0;
  p.is_open = false;
  VERS00(p.version_text);
  bool restart = false;
  if (nsf < 0) {
    restart = true;
    nsf = -nsf;
  }
  // Captures by reference, so a trace printed on failure shows the values as the steps have
  // changed them.
  auto trace_args = [&]() { entering_trace(ncda, nmdf, nsf, nwr, mnwsr, mnws, mcdfu, mmdfu, msfu); };
  if (p.IPSWAL >= 0) {
    PrintLine("1    CONTROL INFORMATION FROM KAVRIN DATA HANDLING SYSTEM.");
    PrintLine("     " + std::string(53, '*'));
    PrintBlank();
    PrintLine("     Subroutine library version : " + p.version_text);
  }
  if (p.IPSWAL >= 3) trace_args();
  p.open_ncda = ncda;
  p.open_nmdf = nmdf;
  p.open_nsf = nsf;
  // Zero tells the steps that the area has not been cleared yet; the first one to run does it.
  a.NEXT = 0;
  a.cd_in_memory = false;
  a.spare_first = 0;
  a.spare_count = 0;
  // Packet positions are computed from these counts. A step that is skipped leaves its count at 0,
  // so values from an earlier open would shift the packets behind it.
  p.NMDF = 0;
  p.NSF = 0;
  p.NCDF = 0;
  if (nwr < 2)
    nwr = p.NWR;
  else
    p.NWR = nwr;
  a.tw.IST = 0;
  if (p.IPSWAL >= 0) PrintLine("     ");

  auto error_report = [&]() {
    PrintErrorReturn("OPEN00", p.IERR);
    trace_args();
  };
  auto leave = [&]() {
    if (p.IPSWAL >= 3) {
      PrintBlank();
      PrintLine("     LEAVING OPEN00");
    }
  };
  // Configuration checks.
  bool data_files = false;
  bool units = false;
  for (i64 i = 0; i < nmdf; ++i) {
    data_files |= at(mnws, i) > 0;
    units |= at(mmdfu, i) > 0;
  }
  i64 code = 0;
  // The first failing check gives the code.
  if (ncda < 0 || ncda > 200) code = -2;
  else if (nmdf < 0 || nmdf > 25) code = -3;
  else if (nsf < 0 || nsf > 25) code = -4;
  else if ((ncda > 0 || data_files) && !(nwr > 0 && nwr < p.LENGT)) code = -5;
  if (code == 0) {
    for (i64 i = 0; i < nsf; ++i) {
      const i64 r = i < static_cast<i64>(mnwsr.size()) ? mnwsr[static_cast<std::size_t>(i)] : 0;
      // A save-file block of R words needs 2R + 111 words of work space: 512 needs 1135.
      if (r <= 0 || 2 * r + 111 > p.NIWORK) code = -6;
    }
  }
  if (code == 0 && static_cast<i64>(mnwsr.size()) < nsf) code = -6;
  if (code == 0 && ncda > 0 && (at(mcdfu, 0) < 0 || at(mcdfu, 1) < 0)) code = -8;
  if (code == 0 && units && ncda < 10) code = -2;
  if (code != 0) {
    p.IERR = code;
    error_report();
    leave();
    return;
  }
  // Reduces the step's own code to -1 for the caller; the detailed code appears in the report the
  // step has printed.
  auto step_failed = [&]() {
    if (p.IERR >= 0) return false;
    p.IERR = -1;
    error_report();
    leave();
    return true;
  };
  // The master file and the CD-file are scratch files: no earlier run's CD-arrays are left to
  // restore, so a restart with CD-arrays is refused before anything is opened. A restart
  // without them opens as any other start.
  if (restart && ncda > 0) {
    PrintLine("     CD STORAGE CANNOT BE RESTARTED FROM AN EARLIER RUN");
    p.IERR = -1;
    error_report();
    leave();
    return;
  }
  if (nmdf > 0) {
    // md_limit is counted from 1, so element 0 is skipped and MD-file J gets md_limit[J].
    MDOP00(nmdf, nwr, mnws, mmdfu, std::span<i64>(p.md_limit).subspan(1));
    if (step_failed()) return;
  }
  if (p.IPSWAL >= 0) PrintLine("     ");
  // MDOP00 may have changed the block size, and the CD storage must be opened with the new one.
  nwr = p.NWR;
  if (nsf > 0) {
    SAOP00(nsf, mnwsr, msfu);
    if (step_failed()) return;
    if (p.IPSWAL >= 0) PrintLine("     ");
  }
  if (ncda > 0) {
    CDOP00(ncda, nwr, mcdfu);
    if (step_failed()) return;
  }
  // Reached with NEXT at 0 when there are no files and no CD-arrays; the area still has to exist
  // for the buffer pool.
  if (a.NEXT == 0 && !ClearArea()) {
    p.IERR = -5;
    if (step_failed()) return;
  }
  // One spare IO packet for each MD-file, claimed by its transfers while LMASY is set.
  ReserveSparePackets(nmdf);
  BUOP01();
  if (step_failed()) return;
  // Needed when CDOP00 was skipped, as the count from an earlier open would otherwise remain.
  p.NCDA = ncda;
  // Accounts, and the control headers that hold them, come with CD storage on files.
  if (p.NCDA > 0 && at(mcdfu, 0) > 0 && at(mcdfu, 1) > 0) {
    const std::span<const i64> limits = std::span<const i64>(p.md_limit).subspan(1, static_cast<std::size_t>(nmdf));
    ALOP03(p.NWR, mmdfu, limits);
    if (step_failed()) return;
    if (p.IPSWAL >= 0) PrintLine("     ");
    MDCR00(p.NWR, mmdfu, limits);
    if (step_failed()) return;
    if (p.IPSWAL >= 0) PrintLine("     ");
  }
  // Set only after the last step, so any earlier return leaves the system marked as not open.
  p.is_open = true;
  leave();
}

// The modules keep their state between calls, so a test that skips this would start with the files
// and packets of the one before.
void dov_reset_all_for_tests() {
  dovpar_reset_for_tests();
  dovarea_reset_for_tests();
  dovfil_reset_for_tests();
  dovcat_reset_for_tests();
  dovio_reset_for_tests();
  dovpool_reset_for_tests();
  dovcda_reset_for_tests();
  dovalloc_reset_for_tests();
  dovmdf_reset_for_tests();
  dovmdw_reset_for_tests();
}

}  // namespace dov
