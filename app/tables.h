// Prompt, message and alternative tables of the program: question texts by prompt number
// (GETPRO), numbered messages put into the message buffer for the caller to fill and issue
// (MXPMSG), and alternative lists with prompt and default by set number (ALTSET).
#pragma once

#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

namespace app {

// TEXT = the prompt NUMBER (negative: -(1000*group + 100*subgroup + item)), cut to TEXT's size
// or blank-padded (an empty TEXT takes the prompt as it stands). Unknown number: "*** MISSING
// ***" and message -2 issued with severity 5.
void GETPRO(int number, std::string& text);
// Puts the lines of message NUMBER (negative: -(10*decade + unit)) into the message buffer; it
// does not issue them. Unknown number: "UNKNOWN ERROR MESSAGE NO ..." is issued (severity 5),
// then the line "*** MISSING ***" is put for the caller.
void MXPMSG(int number);
// Issues message -5 "ERROR WHEN OPENING ... FILE" with KIND ("PRINT", "INPUT", "PLOT") and the
// full file name FULL_NAME (a name longer than the message's field goes on lines of its own),
// then the text of the I/O status IOS, with the default severity.
void ReportOpenFailure(std::string_view kind, std::string_view full_name, int ios);
// Copies ALTERNATIVES into LIST, at most MAX of them (more: "NO. OF ALTERNATIVES TO LARGE",
// severity 5), each ENTRY_LENGTH characters long (0: as they stand); COUNT the number copied.
void FillAltList(std::initializer_list<std::string_view> alternatives, int max,
                 std::vector<std::string>& list, int& count, int entry_length);
// Alternative set SET: PROMPT (as GETPRO), LIST resized to COUNT entries (each cut or padded to
// ENTRY_LENGTH, 0 = as it stands), DEFLT the 1-based default position. More alternatives than
// MAX: "NO. OF ALTERNATIVES TO LARGE" (severity 5) and the first MAX are returned. An unknown
// set gives the one entry "END" as default, with message -3 (severity 5).
void ALTSET(int set, int max, int& deflt, std::string& prompt, std::vector<std::string>& list,
            int& count, int entry_length = 0);

}  // namespace app
