// Parameter store: the program's numbered settings (texts 1-38, 91, 92; integers 101-167;
// reals 201-224, with gaps), run-wide and never saved in the data base. Read and written only
// through GETC/PUTC, GETI/PUTI, GETR/PUTR; a number the accessor does not accept ends the run.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace app {

// The numbers of the parameters the program's modules read and write, by what they hold.
namespace param {
// Texts.
inline constexpr int kProgramName = 1;        // 8 characters
inline constexpr int kFilePrefix = 4;         // prefix of the data base, plot and print files
inline constexpr int kPrintFileName = 5;
inline constexpr int kDataBaseName = 8;       // also the plot file's name
inline constexpr int kCommandInputName = 9;
inline constexpr int kPrintSuffix = 13;       // ".LIS"
inline constexpr int kDataBaseSuffix = 15;
inline constexpr int kLogSuffix = 17;         // command log and command input files
inline constexpr int kResultsFileName = 20;
inline constexpr int kResultsFileType = 21;   // the results layer's file-type word
inline constexpr int kResultsSuffix = 22;     // ".DUV"
inline constexpr int kVersion = 25;           // 7 characters, from the version registry
inline constexpr int kDate = 26;              // 11 characters, from the version registry
inline constexpr int kNumberFormat = 28;      // report number format: "E", "F" or "G"
inline constexpr int kPlotSuffix = 36;        // ".PLO"
inline constexpr int kFamilyName = 91;        // print heading
inline constexpr int kIdentCode = 92;         // stored in a new data base, compared on open
// Integers.
inline constexpr int kInputUnit = 101;
inline constexpr int kOutputUnit = 102;       // standard output and print unit
inline constexpr int kPrintUnit = 103;        // print file
inline constexpr int kCommandInputUnit = 104;
inline constexpr int kLogUnit = 105;          // command log
inline constexpr int kDataBaseUnit = 108;
inline constexpr int kDataBaseCreation = 109; // second argument of the data base creation
inline constexpr int kDisplayDevice = 110;
inline constexpr int kHardcopyDevice = 111;
inline constexpr int kMessageNstars = 113;    // start-up values of the message module
inline constexpr int kMessageMstaru = 114;
inline constexpr int kMessageLstaru = 115;
inline constexpr int kInputStart = 117;       // first start-up value of the command input
inline constexpr int kLargestInteger = 118;   // largest integer accepted as input
inline constexpr int kToolkitSecond = 120;    // toolkit start-up values
inline constexpr int kToolkitSixth = 121;
inline constexpr int kToolkitPairFirst = 122;
inline constexpr int kToolkitPairSecond = 123;
inline constexpr int kBytesInteger = 125;     // expected byte sizes of the number kinds
inline constexpr int kBytesInteger2 = 126;
inline constexpr int kBytesInteger4 = 127;
inline constexpr int kBytesReal = 128;
inline constexpr int kBytesReal4 = 129;
inline constexpr int kBytesReal8 = 130;
inline constexpr int kWordsPerReal = 131;     // of the put/get layer and result instances
inline constexpr int kPutGetLength = 132;
inline constexpr int kRecordLength = 133;     // of the data base file
inline constexpr int kDataBaseFormat = 134;   // stored in a new data base, compared on open
inline constexpr int kScreenPageLength = 137;
inline constexpr int kScreenLineWidth = 138;
inline constexpr int kFilePageLength = 139;
inline constexpr int kFileLineWidth = 140;
inline constexpr int kCurrentSuperelement = 141;
inline constexpr int kPrintToScreen = 142;    // not 0: PRINT writes to the screen
inline constexpr int kPrintFileKind = 143;    // 1 a named file, 0 the line printer
inline constexpr int kCommandInputOpen = 147;
inline constexpr int kCharacterType = 148;    // 0 software, 1 hardware characters
inline constexpr int kAlternativeScreen = 153; // above 0: on, its magnitude the alternative code
inline constexpr int kColour = 160;           // 1 on, 0 off
inline constexpr int kAbscissaAxis = 161;     // 1 angular frequency, 2 period, 3 wave length
inline constexpr int kComplexDisplay = 162;   // 2 real-imaginary, 1 amplitude-phase
inline constexpr int kGrid = 163;             // 1 on, 2 off
inline constexpr int kXAxisLog = 164;         // 1 linear, 2 log
inline constexpr int kYAxisLog = 165;
inline constexpr int kXAxisFixed = 166;       // 1 fixed at reals 221-222, 0 free
inline constexpr int kYAxisFixed = 167;       // 1 fixed at reals 223-224, 0 free
// Reals.
inline constexpr int kSymbolSize = 212;       // millimetres
inline constexpr int kXAxisLower = 221;
inline constexpr int kXAxisUpper = 222;
inline constexpr int kYAxisLower = 223;
inline constexpr int kYAxisUpper = 224;
}  // namespace param

// Text parameter NUMBER into TEXT: TEXT's size is the caller's length (cut, or blank-padded);
// an empty TEXT receives the value without its trailing blanks.
void GETC(int number, std::string& text);
// TEXT into text parameter NUMBER, cut to the parameter's width or blank-padded. Refuses the
// read-only texts 3, 18, 19, 37 and 38.
void PUTC(int number, std::string_view text);
void GETI(int number, std::int32_t& value);
// Accepts only 108, 110, 111, 121, 137-154 and 160-167.
void PUTI(int number, std::int32_t value);
void GETR(int number, float& value);
void PUTR(int number, float value);
// The program path text (260 characters, blank unless set), cut or padded like GETC.
void GETPTH(std::string& text);

// Writes every constant default of the store, past the write masks: all texts, integers and
// reals as listed, with text 25 and 26 blank (the start-up asks the version registry for them)
// and integer 110 = 72 (the start-up then asks the device table) and 134 = 0.
void WriteConstantDefaults();

// Blanks and zeroes every slot, the state before the defaults are written (tests).
void partab_reset_for_tests();

}  // namespace app
