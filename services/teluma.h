// TELUMA, the message module: a buffer of 24 lines of 80 characters in which callers put lines
// with "$" fields (MSGPUT), fill the fields in order (MSGTXT/MSGINT/MSGREA) and issue the buffer
// with a severity (MSGUSE). Also the fatal paths: the system error MSGSYS, the illegal-use report
// MSGILL with its one-shot "NO ABORT", the walkback WALK and the wind-up flag.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace svc {

// ---- Upward calls ----
// The message module reaches modules built above it through this table; each of those modules
// sets its entry at its own start-up. An entry left empty does nothing (the default answer).
//   log_message: the command log's LOGMSG(kind, text) for every issued line with log kind >= 0.
//   windup:      the program's WINDUP, run by every fatal path before the walkback and the exit.
//   ask_alternative: the command reader's NXTALT for the print module's page-full question;
//                returns the 1-based number of the chosen alternative (empty: the default).
//   command_broken: the interrupt test CHKBRK; true when the current command is no longer alive
//                (empty: false).
struct Hooks {
  void (*log_message)(int kind, std::string_view text) = nullptr;
  void (*windup)() = nullptr;
  int (*ask_alternative)(std::string_view prompt, const std::vector<std::string>& alternatives,
                         int default_number) = nullptr;
  bool (*command_broken)() = nullptr;
};
void SetLogMessageHook(void (*log_message)(int kind, std::string_view text));
void SetWindupHook(void (*windup)());
void SetAskAlternativeHook(int (*ask)(std::string_view prompt,
                                      const std::vector<std::string>& alternatives,
                                      int default_number));
void SetCommandBrokenHook(bool (*broken)());
[[nodiscard]] const Hooks& ServiceHooks();

// ---- Start and options ----
// Starts the module: message UNIT (0 or less: none), NSTARS (width of the star prefix), MSTARU
// (highest level, at most 10). Empties the buffer. The first start also sets the log options
// to 0; a later start (the results-file toolkit's) keeps the log options and the connection
// state of the unit, so messages still reach the command log.
void TELUMA(int unit, int nstars, int mstaru);
// Command-log options: log switch (0 off) and log level (-1: every level).
void MSGOPT(int log_switch, int log_level);
// Default level LSTARU for the severities -1 and 99 (clipped into 0..MSTARU, with a report).
void MSGDSU(int lstaru);
// Error and warning thresholds on the level; ignored (with a report) unless IWAR < IERR.
void MSGSEV(int ierr, int iwar);
// "OFF" silences the levels 0..LEVEL, "ON" takes one silencing back, "RESET" clears all.
void MSGLVL(std::string_view option, int level);
// CHECK 0 marks the module started; any other value ends the run when it was not started.
void MSGICK(int check);

// ---- Building a message ----
// Puts TEXT (without trailing blanks) as the next line; longer than 80 characters it is cut
// into lines ending " &" and continued after "& ".
void MSGPUT(std::string_view text);
// Fill the next "$" field: a text (stars when longer than the field), an integer (right-
// justified), a 4-byte real (edit by the field: "$$$.$$" F, "$$$E$$" 1PE, "$$$G$$" G). With no
// field left the value is appended to the last line after one blank (and a report is written).
void MSGTXT(std::string_view text);
void MSGINT(std::int64_t value);
void MSGINF(std::int64_t value);
void MSGREA(float value);
// Append to the last line after NBLANKS blanks; breaks at a blank or moves to a new line when
// the text does not fit in 78 - NSTARS columns.
void MSGAPP(int nblanks, std::string_view text);
void MSGAPI(int nblanks, std::int64_t value);
// FORM as for NUMTXT ("Pretty", or a format such as "(F8.3)"); DIGITS 0 the default precision.
void MSGLFT(int nblanks, float value, std::string_view form, int digits);
// Adds the text of the I/O status IOS (IOSTXT) as a new line.
void MSGOPR(int ios);
// Takes the first line out of the buffer: TEXT gets it (TEXT's size is its declared length; an
// empty TEXT takes the whole 80 characters), LENGTH its length; empty buffer: blank and -1.
void MSGGET(std::string& text, int& length);

// ---- Issuing ----
// Issues the buffer with severity ISEV (-100 forced: level 0, not logged; -1 and 99 the default
// level; 0..98 that level; 100 and above ISEV - 100, closed as an error box when >= IERR) to
// the message window, the command log and the message unit, then empties it.
void MSGUSE(int isev);
// Empties the buffer.
void MSGCLR();

// ---- Fatal paths ----
// "***** SYSTEM ERROR IN ROUTINE: NAME" and the buffer, the error box, the wind-up, the walkback
// and exit code 1.
[[noreturn]] void MSGSYS(std::string_view routine);
// Illegal use of the message module, written to the output unit. ROUTINE "NO ABORT" announces
// that the next report returns; an unannounced report winds up and exits with code 1.
void MSGILL(std::string_view routine, std::string_view text, std::int64_t value);
// The six records of the walkback notice on the output unit.
void WALK();
// The display's X server went away: "DISPLAY CONNECTION LOST" with severity 3, the wind-up and
// exit code 1 (no walkback: nothing in the program failed).
[[noreturn]] void DisplayLost();
// The one entry of every fatal path to the program's wind-up (the windup hook): the platform is
// told first, so the wind-up's own opens and reads go on after a termination signal. FROM says
// whether the run stands between commands (no graphics call under way), where the wind-up may
// also release the devices; a path that may be inside a driver call leaves them alone.
enum class WindUpFrom { anywhere, between_commands };
void RunWindUp(WindUpFrom from);
// True while a wind-up entered between commands runs.
[[nodiscard]] bool WindUpBetweenCommands();
// The wind-up flag: 0 at start-up, 1 once the wind-up has begun.
void FLGGET(int& value);
void FLGSET();
void FLGCLR();

// The module's version routine (see wikora.h for the convention).
void TELVRS(std::string& name, std::string& title, std::string& version, std::string& update,
            std::string& fifth, std::string& date);

// ---- For tests ----
// The lines in the buffer (blank-padded to 80) and the search position (1-based).
[[nodiscard]] std::vector<std::string> MessageBufferLines();
[[nodiscard]] int MessageSearchPosition();
// Back to the state before the first TELUMA; the hooks are cleared as well.
void teluma_reset_for_tests();

}  // namespace svc
