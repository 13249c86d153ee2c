// Files by status word: every sequential file is opened through OPNFIL (unit, prefix + name +
// suffix, status word OLD/DIVO/APPEND/NEW/PRINT/SCRATCH/UNKNOWN, form); wrappers fix the status
// or form; companions join names, write the "%%" dated lines of logs, close, rename, name
// scratch files and turn I/O status numbers into texts. Every routine returns the I/O status.
#pragma once

#include <string>
#include <string_view>

namespace svc {

// The general open. FORM "FORMATTED", "UNFORMATTED" or "IEEE-UNFORMATTED", optionally "=nnnn"
// (record length). NEW and PRINT first move an existing file to its name + ".bak". Any other
// status word opens nothing and leaves IOS as it was. A successful open but APPEND is rewound.
void OPNFIL(int unit, std::string_view prefix, std::string_view name, std::string_view suffix,
            std::string_view status, std::string_view form, int& ios);
// OPNFIL with "OLD".
void OPNOLD(int unit, std::string_view prefix, std::string_view name, std::string_view suffix,
            std::string_view status, std::string_view form, int& ios);
// "OLD" when STATUS is "OLD", otherwise "DIVO" (read only). A missing file is looked for as
// ExistingFileName does.
void OPNRED(int unit, std::string_view prefix, std::string_view name, std::string_view suffix,
            std::string_view status, std::string_view form, int& ios);
// The name of the file PREFIX + NAME + SUFFIX: that name when it exists, else the one file
// whose name, and the names of the folders on its way, differ from it only in letter case
// (answers are read in upper case; a step with more than one such entry finds nothing). When
// the folders are found but no such file, the folders found with the file's own name as given
// (a new file in a folder "sub" is made there); when a folder is not found, that name again.
// OPNRED opens a file found this way.
[[nodiscard]] std::string ExistingFileName(std::string_view prefix, std::string_view name,
                                           std::string_view suffix);
// NAME with SUFFIX added, unless NAME already ends with it (letter case aside): a name typed
// with its suffix gets no second one.
[[nodiscard]] std::string WithSuffixOnce(std::string_view name, std::string_view suffix);
// The file a user names in a dialogue: PREFIX + NAME, the SUFFIX of its kind added once
// (WithSuffixOnce), found as ExistingFileName finds it. Every file a dialogue asks for, read or
// written, is named through this.
[[nodiscard]] std::string NamedFileName(std::string_view prefix, std::string_view name,
                                        std::string_view suffix);
// Files another live run may write (the output log, the print file, a results file) are made
// NEW by a run that holds the file's lock for as long as it writes it. The first step of such an
// open: a FILE another live run holds is left as it is, with its ".bak" (kIosFileLocked);
// otherwise an existing FILE is moved to FILE.bak (MOVED tells whether one was) and 0.
[[nodiscard]] int MoveAsideUnlessHeld(const std::string& file, bool* moved = nullptr);
// FILE made NEW and formatted on UNIT after MoveAsideUnlessHeld, its lock held while it is
// open; kIosFileLocked when another live run holds it (also one that made it in between).
[[nodiscard]] int OpenHeldNew(int unit, const std::string& file);
// OpenHeldNew of FILE or, while another live run holds that name, of the first numbered name
// beside it that none holds (REPORT.LIS: REPORT-2.LIS, ... up to -99; "-N" after a name without
// a suffix). TAKEN is the name opened. The I/O status.
[[nodiscard]] int OpenHeldOrNumbered(int unit, const std::string& file, std::string& taken);
// Formatted; "NEW" when STATUS is "NEW", otherwise "PRINT".
void OPNPRT(int unit, std::string_view prefix, std::string_view name, std::string_view suffix,
            std::string_view status, int& ios);
// A scratch file without a name, removed at its close.
void OPNSCR(int unit, std::string_view form, int& ios);
// Formatted OPNFIL; after a successful "APPEND" or "NEW" the three "%%" opening lines.
void OPNAPP(int unit, std::string_view prefix, std::string_view name, std::string_view suffix,
            std::string_view status, int& ios);
// The header lines of a log file ("%% " + lines 2-4 of FILHDR, then "%%").
void WRIHDR(int unit, std::string_view program, std::string_view version,
            std::string_view version2, int& ios);
// Direct-access open (unformatted, RECL as for OPNSDF); IOS 0 first.
void OPNDAF(int unit, std::string_view prefix, std::string_view name, std::string_view suffix,
            std::string_view status, int recl, int& ios);
// FLAG -1: the "%%" closing lines and an end-of-file record first; then the close. FLAG
// receives the close status.
void CLODAT(int unit, int& flag);
// Closes UNIT (not open: not an error); IOS the close's status. CLOSEU and CLOSEF are the same.
void CLOUNI(int unit, int& ios);
void CLOSEU(int unit, int& ios);
void CLOSEF(int unit, int& ios);
// For a unit >= 0 the file layer's close (CLSUNI); a negative unit does nothing.
void CLOFIL(int unit, int& status);
// PREFIX + NAME + SUFFIX, each without trailing blanks, cut to OUT's size (an empty OUT takes
// the whole name) and blank-padded.
void FILNAM(std::string_view prefix, std::string_view name, std::string_view suffix,
            std::string& out);
// Moves OLD to NEW, replacing NEW. STATUS 0 done, 1 OLD missing, -1 failed, -2 a name of 256
// characters or more.
void RENFIL(std::string_view old_name, std::string_view new_name, int& status);
// The scratch-file base name of this run ($TMPDIR/, user or "TMP", last four digits of the
// process id as ten digits), kept after the first call; NAME as for FILNAM.
void SCRNAM(std::string& name);
// The text of an I/O status, e.g. "    29:FILE NOT FOUND", into TEXT (its size is the declared
// length; an empty TEXT takes 72); unknown numbers give "OPERATING SYSTEM MESSAGE NO.:" and the
// number in columns 31-36.
void IOSTXT(int ios, std::string& text);
// The C library's text for ERRNUM, cut to TEXT's size; the rest of TEXT is NUL characters.
void ErrnoText(int errnum, std::string& text);

// Forgets the scratch name and removes its folder when empty (tests).
void files_reset_for_tests();

}  // namespace svc
