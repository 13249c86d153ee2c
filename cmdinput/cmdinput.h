// CIRDAN, the command input library: every answer the user gives (command words, alternatives,
// integers, reals and texts) is read here, from the terminal, a command input file or the
// on-screen menu, with prompts, defaults, abbreviations, HELP, special keys and the command log.
// A handler asks with NXTCOM/NXTALT/NXTTXT/NXTINT/NXTREA and then tests CHKBRK: when it is true
// the command was given up and the handler returns without further questions.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "services/wikora.h"

namespace cmd {

// A list of command words or alternatives; trailing blanks of an entry are insignificant. The
// result of a read is the 1-based number of the chosen entry.
using CommandTable = std::span<const std::string>;

// Lengths of the library's texts.
inline constexpr int kLineLength = 512;      // input line, accepted-input line, token
inline constexpr int kDefaultLength = 256;   // default text of a read
inline constexpr int kTextAnswerLength = 80; // text answer slot of NXTALT
inline constexpr int kMaxCommands = 50;      // entries of a command table for NXTCOM
inline constexpr int kMaxHelpEntries = 20;

// The refusal of a command input file that is the command log itself.
inline constexpr std::string_view kInputIsCommandLog = "COMMAND-INPUT-FILE IS SAME AS COMMAND-LOG-FILE";

// ---- Start-up, line reading and the token reader ----

// Starts the library: MAXTRY failed reads per answer, LARGEST integer accepted, the terminal
// input and output units. Also installs the HELP entries and the command-log hook of the
// message module.
void CIRINI(int maxtry, std::int32_t largest, int inunit, int outunit);
// Records the input mode chosen by the start-up; nothing depends on it.
void CIRMOD(int mode);
// Reads the next answer into the token buffer (TokenText()); HELP = 1 for a help request "?".
void GETPAR(std::string_view prompt, int& help);
// IOSTAT of GETLIN for a line it refused with a message: a line holding a control character
// other than a tab, or an operating-system command longer than the line limit.
inline constexpr int kIosLineRefused = -2;
// Reads one line from UNIT (or the menu) into LINE (512 characters, upper-cased unless the case
// option is "INPUT"; a "!" line as typed). EOF 1 at the end of input; IOSTAT a read error or
// kIosLineRefused.
void GETLIN(int unit, std::string& line, int& eof, int& iostat);
// Next significant character of the input line; separators folded, quotes counted.
void GETCAI(char& ch, int& quotes, int& inquote);
// Appends QUOTES quote characters and CH to the accepted-input line, CH to the token.
void PUTCAR(char ch, int& quotes);
// Steps one character back in the accepted-input line.
void GETCAO(char& ch, int& inquote);
// The prompt line: PROMPT "? " without a default (DEFFLAG 0), PROMPT "? /" DEFAULT "/ " with
// one; OUT's size is its declared length (empty OUT: 512); OUTLEN the length used. CASEOPT 1
// or 2 upper-cases the prompt.
void PRMDEF(std::string& out, int& outlen, std::string_view prompt, std::string_view deflt,
            int defflag, int caseopt);
// The next read first skips the rest of the line up to and including the next ";".
void TRMSTA();
// Allow (SETNXF) or forbid (CLRNXF) a default for the next read.
void SETNXF();
void CLRNXF();
// Gives up the current command.
void CLRALV();

// The token of the last GETPAR (its first token-length characters).
[[nodiscard]] std::string_view TokenText();
// True while the current command may go on.
[[nodiscard]] bool CommandAlive();

// ---- Command words and alternatives ----

// Reads a command word: ICOM its number; -1 when the input is exhausted (forced exit);
// unchanged when the command is not alive on return. HELP is offered when entries exist.
void NXTCOM(int& icom, std::string_view prompt, CommandTable cmdtab);
// Reads an alternative: IALT its number, or 0 when a number or text allowed by ALWINT/ALWREA/
// ALWTXT was answered; IDEF the default alternative (0 none). Not set when the command ends.
void NXTALT(int& ialt, int idef, std::string_view prompt, CommandTable alttab);
// Number of the entry WORD names (abbreviation per hyphen segment); 0 none; minus the number
// of matches when ambiguous.
[[nodiscard]] int MATCOM(std::string_view word, CommandTable table);
// 1 when WORD matches ENTRY by the abbreviation rule, else 0.
[[nodiscard]] int MATALT(std::string_view word, std::string_view entry);
// Discards the last N answers of the current command and asks again (at the terminal), or
// aborts the command (input from a file, or fewer answers than N).
void NEWTRY(int n);

// ---- Texts, numbers and their conversion ----

// Reads a text: TEXT (its size the caller's length; empty: the text as it stands), LENGTH.
void NXTTXT(std::string& text, int& length, std::string_view deflt, std::string_view prompt);
void NXTINT(std::int32_t& ivalue, std::int32_t idefault, std::string_view prompt);
void NXTREA(float& rvalue, float rdefault, std::string_view prompt);
// Permissions for the next NXTALT (each read withdraws them all).
void ALWINT();
void ALWREA();
void ALWTXT();
void NOTINT();
void NOTREA();
void NOTTXT();
// Answer slots of NXTALT.
[[nodiscard]] std::int32_t GETAIN();
void PUTAIN(std::int32_t n);
[[nodiscard]] float GETARE();
// TEXT (size the caller's length; empty: as it stands) and LENGTH (-1 after a number answer).
void GETATX(std::string& text, int& length);
// Value of TEXT: IERR 0; -3 no digit; a positive read error.
[[nodiscard]] double TXTNUM(std::string_view text, int& ierr);
// Integer of TEXT: IERR 0; -1 beyond the largest integer (the result is that, signed); -2 a
// fraction; else as TXTNUM.
[[nodiscard]] std::int32_t TXTINT(std::string_view text, int& ierr);
[[nodiscard]] float TXTREA(std::string_view text, int& ierr);
// Short text of VALUE into TEXT (24 characters): 0.25, 0.0, 0.5E+01, 0.15E+04.
void REATXT(std::string& text, float value);
// Case option of line input: "UPPER" or "INPUT"; anything else is a system error.
void TXTCAS(std::string_view option);

// ---- Command log ----

// The log is open on UNIT (opened for appending by the caller); per-command flag 0.
void SETLOG(int unit);
void LOGOFF();
// Set or clear the per-command log flag (after every command word).
void SETLFL();
void CLRLFL();
// Writes the accepted answers and the pending message lines to the log.
void WRILOG();
// Replaces the last answer in the accepted-input line by TEXT (quoted when needed).
void FULLOG(std::string& text);
// 1 when TEXT must be quoted in the log ("$", "..", ";", a blank inside, blank, or a leading
// "%" or "!" that would make a comment or a system command of a record), else 0.
[[nodiscard]] int LOGSCN(std::string_view text);
// A message line for the log: KIND 2 "%% " line, 1 "%  " line, 0 a line of its own.
void LOGMSG(int kind, std::string_view text);
// Puts the first word of TEXT into the accepted-input line as an answer (picked values).
void LOGTXT(std::string_view text);
// True when FILE is the file the command log is written to (the same file, not only the same
// name); such a file must not be read as a command input file.
[[nodiscard]] bool IsCommandLogFile(std::string_view file);

// ---- Input sources, interrupts and the data base questions ----

// Opens the input file (switch INPUT-FILE) on the terminal input unit, or the command input
// file (switch COMMAND-FILE, SUFFIX added unless present) on UNIT.
void OPNCIF(int unit, std::string_view suffix);
// Input from UNIT with N commands before the user is asked (negative N counts as 0). A unit
// without a file is refused with a message (input stays where it was).
void SETINP(int unit, int n);
void SETTRM();
[[nodiscard]] bool ISTERM();
// The interrupt test: asks the front end about Ctrl+C and, on YES to the abort question, gives
// up the command; true when the current command is not alive.
[[nodiscard]] bool CHKBRK();
// Applies OPTION ("ON", "OFF", anything else nothing) and returns the forced-exit flag.
[[nodiscard]] int FRCEXI(std::string_view option);
// 0: line input (prompts written); otherwise the on-screen menu.
void INPMOD(int flag);
// Writes TEXT as one message line that is not logged.
void ECHLIN(std::string_view text);
// In line mode writes one blank and TEXT to UNIT without ending the line.
void PRTLIN(int unit, std::string_view text);
// The data base questions: PREFIX, NAME, STATUS in/out (their sizes the declared lengths),
// GIVEN 1 when a switch gave a value, IERR -4 when a switch value is too long, -5 when the
// STATUS switch names neither OLD nor NEW (reported here).
void DBFPRM(std::string_view prompt, std::string& prefix, std::string& name, std::string& status,
            int& given, int& ierr);

// ---- HELP ----

// Installs a HELP entry: IERR 0 done, 1 already present, 2 table full, -1 registration failed.
void HLPINS(std::string_view name, svc::RoutineText routine, int& ierr);
// Runs the HELP menu (called by NXTCOM).
void HLPRUN();
// The texts of the four built-in entries; each acts only on its own entry name.
void HLPSUP(std::string& name);
void HLPSYN(std::string& name);
void HLPKEY(std::string& name);
void HLPSTL(std::string& name);
void HLPNUL();
// FLAG = 1 when the on-screen menu is enabled.
void GETPST(int& flag);

// The library's version routine (see wikora.h).
void CIRVRS(std::string& name, std::string& title, std::string& version, std::string& update,
            std::string& fifth, std::string& date);

// Back to the state before CIRINI (tests).
void cmdinput_reset_for_tests();

}  // namespace cmd
