// Host, environment and file services of the utility module: host identification (cached per
// run), environment variables, the suite's INI files and installation folder, other programs
// of the suite, file and folder operations, direct-access open by status word, log headers,
// the big letters of the banner. Paths use "/"; the operating system is reached via platform/.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace svc {

// ---- Host identification (each computed once per run) ----
void GETCMP(std::string& text);      // computer name (at most 50 characters), kept as 80
void GETCPU(std::string& text);      // processor text (machine type of uname)
void GETADP(std::int32_t& number);   // first non-loopback MAC bytes 3-6, else YYYYMM
void GETOSV(std::string& text);      // "<sysname> <release> [<version>]" of uname
void GETUSR(std::string& text);      // user name, kept as 20 characters
void GETPID(std::int32_t& pid);      // process id with the top bit cleared
// USER = GETUSR; ACCOUNT blank; BATCH = ISBTCH().
void USRACC(std::string& user, std::string& account, std::int32_t& batch);
[[nodiscard]] int UPPERQ();          // 1 when the named value "LETTER-CASE" is "UPPER"

// ---- Environment and installation ----
// The variable NAME (at most 79 characters) into VALUE (at most 255), blank when unset.
void GETENV(std::string_view name, std::string& value);
// KEY of SECTION in the INI file FILE; a FILE without "/" is looked for in the configuration
// folder ($TALVO_CONFIG, else /etc/talvo). None when absent or when the value is "notfound".
[[nodiscard]] std::optional<std::string> IniValue(std::string_view section, std::string_view key,
                                                  std::string_view file);
// FERNHOLM_HOME of [General] in fernholm.ini, else TALVO_HOME of [Talvo] in talvo.ini.
[[nodiscard]] std::optional<std::string> InstallFolder();
void GETINI(std::string_view file, std::string_view section, std::string_view key, std::string& value);
void GETHOM(std::string& value);
// The path of another program of the suite: $TALVO_<NAME> when USE_ENV and it names an
// executable regular file; else <install folder>/bin/<name in lower case> when executable.
[[nodiscard]] std::optional<std::string> SuiteExe(bool use_env, std::string_view name);
// Starts PROGRAM with the argument vector {PROGRAM, ARGUMENT} (no shell); waits unless NO_WAIT.
// Returns the exit code when waited for, 0 when started without waiting, -1 when not started.
int SpawnProgram(std::string_view program, std::string_view argument, bool no_wait);

// ---- Files and folders ----
// 1 when PATH exists and allows MODE ("R"/"X" read, "W" write, "" existence only).
[[nodiscard]] int FileAccess(std::string_view path, std::string_view mode);
// Renames OLD to NEW, replacing NEW. STATUS 0 done, -1 failed, -2 a name of 256 characters or
// more, 1 OLD does not exist.
void RenameReplace(std::string_view old_name, std::string_view new_name, int& status);
// Removes the files (not folders) matching the wildcard PATTERN in its folder; returns the count.
int DeleteFiles(std::string_view pattern);
// Renames when OLD exists; 1 when NEW exists afterwards.
int RenameFile(std::string_view old_name, std::string_view new_name);
// Copies FROM (wildcards allowed in its file part) to TO; 1 when the target exists afterwards,
// 0 when FROM is missing.
int CopyFile(std::string_view from, std::string_view to);
// Appends FROM to the end of TO; 1 when TO is writable afterwards.
int AppendFile(std::string_view from, std::string_view to);
[[nodiscard]] std::string JoinPath(std::string_view folder, std::string_view name);
[[nodiscard]] std::string FolderPath(std::string_view folder, std::string_view sub);
int MakeFolder(std::string_view folder, std::string_view sub);  // 1 on success
[[nodiscard]] std::string CurrentFolder();
int ChangeFolder(std::string_view path);                          // 1 on success
int RemoveTree(std::string_view folder);                          // 1 on success
// Names of the files (not folders) matching PATTERN ("*" when empty); COUNT their number.
void ListFiles(std::string_view pattern, std::vector<std::string>& names, int& count);
// Path parts: positions from 0, -1 when none.
[[nodiscard]] int LastSlash(std::string_view path);
[[nodiscard]] int ExtensionDot(std::string_view path);   // "." of the last component's extension
[[nodiscard]] std::string FolderPart(std::string_view path);   // with its "/"
[[nodiscard]] std::string FilePart(std::string_view path);
[[nodiscard]] std::string StemPart(std::string_view path);     // file part without extension
[[nodiscard]] std::string ExtensionPart(std::string_view path);  // with its "."

// ---- Other routines ----
void CLSUNI(int unit, int& status);
// Opens PREFIX+NAME+SUFFIX for direct access by the status word (OLD, NEW, UNKNOWN, SCRATCH);
// RECL in 4-byte words when FORM is "UNFORMATTED", else bytes. NEW first renames an existing
// file to the name + ".bak". IOSTAT = the open's I/O status.
// LOCK: the file's advisory lock is held while it is open; a file another run holds is
// refused (kIosFileLocked) before a NEW open moves it aside.
void OPNSDF(int unit, std::string_view prefix, std::string_view name, std::string_view suffix,
            std::string_view status, int recl, std::string_view form, int& iostat,
            bool lock = false);
// Four header lines of a log file (date/time, program/version, computer/installation,
// user/account), upper-cased; LINES[0..NLINES-1] blanked first. Labels stand in columns 9 and
// 39, values in 19 and 53; a left value is cut after 19 characters, so that a blank stays
// before the right label.
void FILHDR(std::string_view program, std::string_view version, std::string_view version2,
            int nlines, std::vector<std::string>& lines);
// TEXT as one line on UNIT, or on the standard output unit when UNIT is 0.
void WRIUNI(int unit, std::string_view text);
// TEXT in big letters seven lines high ("#"), at most WIDTH columns; NCHAR the width used.
void BIGTXT(std::string_view text, std::vector<std::string>& lines, int width, int& nchar);
void DATE8(std::string& text);   // today as CCYYMMDD
// Blank-separated fields: "GET" VALUE = field N; "PUT" field N and all after it become VALUE.
void NTHFLD(std::string_view option, std::string& text, int n, std::string& value);
// Runs COMMAND with RunCommand and waits; with the echo option on, writes it to standard
// output first. A missing command is std::nullopt. Returns RunCommand's result.
int SystemCommand(std::optional<std::string_view> command);
// The echo option by name "SYSTEM": LETTER "G" reads it into VALUE, "P"/"S" sets it to VALUE.
void SystemOption(std::string_view name, std::string_view letter, int& value);

// ---- Batch runs ----
// A program run in the background through a batch file of shell lines: a comment line, a
// "cd" into FOLDER when one is given, "." of the set-up file when one is given, the program
// with its arguments and its "<" input and ">" output files, and a closing "exit $?". Every
// name and argument stands in single quotes, so nothing in them is read by the shell.
struct BatchRun {
  std::string folder, setup, program;
  std::vector<std::string> arguments;
  std::string input, output;
};
// The batch file's name from now on ("runbatch.sh" until set; an empty NAME sets it back).
void SetBatchFile(std::string_view name);
// The lines of the batch file for RUN.
[[nodiscard]] std::vector<std::string> BatchLines(const BatchRun& run);
// Writes the batch file and starts "/bin/sh FILE" without waiting: 0 started, -1 the file
// could not be written, -2 the shell could not be started.
int RunBatch(const BatchRun& run);
// The foreground form: PROGRAM with ARGUMENTS (an argument vector, no shell), waited for; when
// it cannot be started, FALLBACK with the same arguments. The exit code, -1 when neither ran.
int RunForeground(std::string_view program, const std::vector<std::string>& arguments,
                  std::string_view fallback);

// Clears the caches (tests).
void host_reset_for_tests();

}  // namespace svc
