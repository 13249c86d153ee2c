// The program's prompt, message and alternative tables. Prompt numbers are
// -(1000*group + 100*subgroup + item), message numbers -(10*decade + unit); a set number is
// -(900 + command) for the data types of a data command, else the number of its prompt.
#include "app/tables.h"

#include <algorithm>
#include <initializer_list>
#include <string_view>

#include "cmdinput/cmdinput.h"
#include "services/pemrud.h"
#include "services/teluma.h"

namespace app {

namespace {

// One row of the prompt table. The key is the negative number used by the caller: -4216 is group
// 4, subgroup 2, item 16. The text is a view of a string literal, so rows own nothing and stay
// valid for the whole run.
struct PromptEntry {
  int number;
  // May hold a field, as in "Factor for $$$F$$ relative to main wave direction" (-2105). GETPRO
  // hands such text out with the field still in it, so filling it is left to the caller.
  std::string_view text;
};

// One message with one or more lines. The arrays behind the initializer lists live as long as the
// table only because the rows are plain aggregates at namespace scope. A constructor added here,
// or a row built inside a function and returned, would leave the lists pointing at dead storage.
struct MessageEntry {
  int number;
  // Dollar runs are fields that the caller fills after MXPMSG, in reading order across the lines.
  // Changing the order or kind of the fields therefore means changing the calls that follow MXPMSG
  // for that number.
  std::initializer_list<std::string_view> lines;
};

// One list of alternatives with its default, stored once for every set number that offers it. The
// nested lists depend on the same aggregate lifetime as those of MessageEntry.
struct AltSetEntry {
  // A number belongs in one row only: find_set stops at the first row that holds it, so a second
  // row with the same number would never be reached.
  std::initializer_list<int> sets;   // set numbers sharing the list
  std::initializer_list<std::string_view> alternatives;
  // Position of the default in alternatives, counted from 1. For -4216 the value 7 selects
  // "BRACE", and for -4108 the value 3 selects "REMOVE-BOTH-MEAN-AND-DRIFT". Nothing checks it
  // against the list, so it must be adjusted when alternatives are inserted or removed before it.
  int deflt;
};

// Placeholder used both as the text of an unknown prompt and as the line left pending for an
// unknown message. It has no dollar field, so it shows no value.
constexpr std::string_view kMissing = "*** MISSING ***";

// The frequency-domain entries are kept with the others; no command of the program asks them.
const PromptEntry kPrompts[] = {
    {-1101, "General file name prefix"},
    {-1102, "MARLINEX data base name"},
    {-1103, "New or old file"},
    {-1104, "File name prefix"},
    {-1105, "Input Global Response Interface File no."},
    {-1106, "Output Global Response Interface File no."},
    {-1107, "Ship or general nomenclature"},
    {-1108, "Set time or frequency domain"},
    {-1201, "Set"},
    {-1202, "Set print"},
    {-1203, "Set print destination"},
    {-1204, "Set print file"},
    {-1205, "File name"},
    {-1206, "Set print format"},
    {-1207, "Set print pagesize"},
    {-1208, "Number of lines"},
    {-1209, "Set command input file"},
    {-1210, "Set dataset number"},
    {-1211, "Set graphics"},
    {-1212, "Size in mm 1.0 .. 100.0"},
    {-1213, "Set graphics character type"},
    {-1214, "Set graphics device"},
    {-1215, "Set graphics alternativ screen device"},
    {-1216, "Set complex display"},
    {-1217, "Set abscissa axis"},
    {-1218, "Set grid"},
    {-1219, "Set X-axis, log or linear"},
    {-1220, "Set Y-axis, log or linear"},
    {-1221, "Set colour"},
    {-1222, "Set global variable"},
    {-1223, "Lower angular frequency"},
    {-1224, "Upper angular frequency"},
    {-1225, "Set user defined text"},
    {-1226, "Set graphic fixed axis"},
    {-1227, "Lower value on y-axis"},
    {-1228, "Upper value on y-axis"},
    {-1229, "Set gravity"},
    {-1230, "Set water density"},
    {-1231, "Lower value on x-axis"},
    {-1232, "Upper value on x-axis"},
    {-1233, "Set graphics input"},
    {-1301, "Plot more specific points, give name"},
    {-1302, "Plot more response variables, give name"},
    {-1303, "Plot more response spectra, give number"},
    {-1304, "Size"},
    {-1305, "Plot more short term responses, give number"},
    {-1401, "Number of commands"},
    {-2101, "Type of wave spreading function"},
    {-2102, "Power"},
    {-2103, "Number of discrete directions"},
    {-2104, "Wave direction space"},
    {-2105, "Factor for $$$F$$ relative to main wave direction"},
    {-2201, "Type of wave spectrum"},
    {-2202, "Select angular frequency"},
    {-2203, "Energy density"},
    {-2204, "Pierson-Moskowitz HS"},
    {-2205, "Pierson-Moskowitz TZ"},
    {-2206, "JONSWAP HS/TZ or ALPHA/PEAK-FREQ"},
    {-2207, "JONSWAP HS"},
    {-2208, "JONSWAP TZ"},
    {-2209, "JONSWAP GAMMA"},
    {-2210, "JONSWAP SIGMAA"},
    {-2211, "JONSWAP SIGMAB"},
    {-2212, "JONSWAP ALPHA"},
    {-2213, "JONSWAP PEAK-FREQUENCY"},
    {-2215, "Minimum sequence number of Pierson-Moskowitz"},
    {-2216, "Maximum sequence number of Pierson-Moskowitz"},
    {-2217, "Pierson-Moskowitz TZ, maximum"},
    {-2218, "Pierson-Moskowitz TZ, minimum"},
    {-2219, "Increment"},
    {-2221, "General gamma HS"},
    {-2222, "General gamma TZ"},
    {-2223, "General gamma TZ, maximum"},
    {-2224, "General gamma TZ, minimum"},
    {-2225, "l-parameter for general gamma"},
    {-2226, "n-parameter for general gamma"},
    {-2227, "Minimum sequence number of general gamma"},
    {-2228, "Maximum sequence number of general gamma"},
    {-2301, "X-coordinate"},
    {-2302, "Y-coordinate"},
    {-2303, "Z-coordinate"},
    {-2401, "Type of combined response"},
    {-2402, "Select motion response"},
    {-2403, "Select more motion responses"},
    {-2404, "Select specific point"},
    {-2405, "Select force response"},
    {-2406, "Factor"},
    {-2407, "Select more force responses"},
    {-2408, "Displacement, velocity or acceleration"},
    {-2409, "Relative or absolute"},
    {-2410, "Specific point mode of motion"},
    {-2411, "Specific point mode of velocity"},
    {-2412, "Specific point mode of acceleration"},
    {-2501, "Select response variables"},
    {-2502, "Wave spectra to be used"},
    {-2503, "Wave spreading function to be used"},
    {-2504, "Select main wave directions"},
    {-2505, "Select more response variables"},
    {-2506, "More wave spectra to be used"},
    {-2507, "Select more main wave directions"},
    {-2508, "Wave spectrum type to be used"},
    {-2509, "Select first response variables"},
    {-2510, "Select second response variables"},
    {-2601, "JONSWAP TZ, minimum"},
    {-2602, "JONSWAP TZ, maximum"},
    {-2603, "JONSWAP ALPHA, minimum"},
    {-2604, "JONSWAP ALPHA, maximum"},
    {-2605, "JONSWAP PEAK-FREQUENCY, minimum"},
    {-2606, "JONSWAP PEAK-FREQUENCY, maximum"},
    {-2607, "Minimum sequence number of JONSWAP"},
    {-2608, "Maximum sequence number of JONSWAP"},
    {-2701, "Select wave statistics type"},
    {-2702, "Visual wave period, Tv"},
    {-2703, "Prob. that Tv is within class point interval"},
    {-2704, "Weibull distribution parameter, H0"},
    {-2705, "Weibull distribution parameter, HC-H0"},
    {-2706, "Weibull distribution parameter, GAMMA"},
    {-2707, "Select Tz-value for establishing Tz-range"},
    {-2708, "Select Hs-value for establishing Hs-range"},
    {-2709, "Select first Tz-value"},
    {-2710, "Select last Tz-value"},
    {-2711, "Select first Hs-value"},
    {-2712, "Select last Hs-value"},
    {-2713, "Select Tz-value"},
    {-2714, "Select Hs-value"},
    {-2715, "Diagram to be normalized or not"},
    {-2801, "Number of significant wave heights"},
    {-2803, "Maximum value of significant wave height"},
    {-2804, "Relationship sign./visual wave height, AH"},
    {-2805, "Relationship sign./visual wave height, BH"},
    {-2806, "Steepness criteria"},
    {-2807, "Relationship zero-upcr./visual wave period, AT"},
    {-2808, "Relationship zero-upcr./visual wave period, BT"},
    {-2809, "Conditional coefficient of variation of Tz"},
    {-2810, "No. of SD by which Tz is extended at either end"},
    {-2811, "Distribution of Tz"},
    {-2812, "No. of zero-upcrossing periods, Tz to be used"},
    {-2813, "Lowest exponent of probability level"},
    {-2814, "Higest exponent of probability level"},
    {-2815, "Step in absolute values of exponent"},
    {-2901, "Prob. of heading if all included"},
    {-2902, "Select wave spectrum type"},
    {-2903, "Select wave statistics, give name"},
    {-2904, "Select specific point giving station"},
    {-2905, "Select more specific points"},
    {-2906, "Give slamming pressure coefficient"},
    {-2907, "Give threshold velocity"},
    {-2908, "Give probabilitity for this seastate"},
    {-3401, "Response value, change/insert/delete"},
    {-3402, "Select wave direction (in degrees)"},
    {-3403, "Real-imaginary or amplitude values"},
    {-3404, "Select angular frequency"},
    {-3405, "Real value"},
    {-3406, "Imaginary value"},
    {-3407, "Amplitude"},
    {-3408, "Water depth"},
    {-4101, "Selective results interface file name"},
    {-4102, "Select superelement (dataset)"},
    {-4103, "User define descripted text"},
    {-4104, "Smoothing of spectrum"},
    {-4105, "Select time range"},
    {-4106, "Specifiy first time step"},
    {-4107, "Specifiy last time step"},
    {-4108, "Removal of mean and drift"},
    {-4109, "Name of transfer function (response variable)"},
    {-4110, "Name of coherence function"},
    {-4111, "Select transfer function, give name"},
    {-4112, "Select more transfer functions, give name"},
    {-4113, "No. of frequency lines"},
    {-4114, "Name of the SN-curve"},
    {-4115, "Name of time series combination"},
    {-4201, "Time series given for response type"},
    {-4202, "Select node"},
    {-4203, "Select first node in group"},
    {-4204, "Select last node in group"},
    {-4205, "Select element"},
    {-4206, "Select first element in group"},
    {-4207, "Select last element in group"},
    {-4208, "Select station/stress point"},
    {-4209, "Select first station/stress point in group"},
    {-4210, "Select last station/stress point in group"},
    {-4211, "Select time series type"},
    {-4212, "Select component"},
    {-4213, "Select variation of time series, given number"},
    {-4214, "Ready to continue"},
    {-4215, "Select hotspot"},
    {-4216, "Brace or Chord side"},
    {-4217, "Name of general time series"},
    {-4218, "Name of general time series"},
    {-4219, "Name of general time series"},
    {-4301, "Give type of probability distribution"},
    {-4302, "Weibull fit of minima or maxima"},
    {-4303, "Window height in percent of standard deviation"},
    {-4304, "Lower probability for which data will be fitted"},
    {-4401, "Shape or force-diagram data"},
    {-4402, "Select time step"},
    {-4403, "First time step"},
    {-4404, "Last time step"},
    {-4405, "Step increment"},
    {-4406, "Select element"},
    {-4407, "First element in the group"},
    {-4408, "Last element in the group"},
    {-4409, "Display force diagram for component"},
    {-4410, "Reference step for the scaling factor"},
    {-4411, "Element increment"},
    {-5101, "Distribution function"},
    {-5102, "Method of prediction"},
    {-5103, "Response level"},
    {-5104, "More response levels"},
    {-5105, "Probability of exceedanse"},
    {-5106, "More Probabilities of exceedanse"},
    {-5107, "Seastate duration (seconds)"},
    {-5108, "More seastate durations"},
    {-5109, "Select response spectrum, give number"},
    {-5110, "Full matrix or single element"},
    {-5111, "Give matrix element number"},
    {-5112, "Specify return period in years"},
    {-6201, "Space between the wave directions"},
    {-6301, "Display more specific points, give name"},
    {-6302, "Select plane"},
    {-6401, "Display more response variables, give name"},
    {-6402, "Select more wave directions"},
    {-6403, "Select more angular frequencies"},
    {-6404, "Select highest section number"},
    {-6405, "Select degree of freedom"},
    {-6501, "Display more response spectra, give number"},
    {-6601, "Display more short term responses, give number"},
    {-6602, "Display against logQ or wave direction"},
    {-6603, "Select exponent of probability level"},
    {-6604, "Select wave period"},
    {-6605, "Select more wave periods"},
    {-6606, "Select wave length"},
    {-6607, "Select more wave lengths"},
};

// Rows are found by number, not by position, so gaps are allowed. Units run from 1 to 9 within a
// decade, which is why -9 is followed by -11 and no number ends in 0. The text of -67 comes from
// the command input module, so its wording is changed there and not here.
const MessageEntry kMessages[] = {
    {-1, {"ILLEGAL OPERATION MODE NO $$$$$$"}},
    {-2, {"UNDEFINED PROMPT NO $$$$$$"}},
    {-3, {"UNDEFINED ALTERNATIVE SET NO $$$$$$"}},
    {-4, {"UNDEFINED HELP MESSAGE NO $$$$$$"}},
    {-5, {"ERROR WHEN OPENING $$$$$$$$$$ FILE", "$$$$$$$$$$$$$$$$$$$$$$$$$$$$$$$$$$$$$$$$$$$$$$$$$$$$"}},
    {-6, {"UNABLE TO INITIATE MARLINEX DATABASE FILE"}},
    {-7, {"UNCOMPATIBLE MARLINEX DATABASE FILE NAME $$$$$$"}},
    {-8, {"WRONG VERSION OF THE MARLINEX DATABASE FILE", "    VERSION PROGRAM: $$$$$$$$", "    VERSION FILE:    $$$$$$$$"}},
    {-9, {"ILLEGAL INTERFACE FILE NO $$$$$$$$"}},
    {-11, {"MARLINEX DATABASE FILE NOT PROPERLY CLOSED", "       NOCLS= $$$$ NWIND= $$$$"}},
    {-12, {"LENGTH OF CARD TYPE $$$$$$$$ ON DAVA IS TO LONG"}},
    {-13, {"ERROR IN OPENING/READING FROM DAVA CARD $$$$$$$$"}},
    {-14, {"ONLY ONE CARD OF TYPE $$$$$$$$ IS PERMITTED ON DAVA"}},
    {-15, {"LLC IS NOT EQUAL TO NFREQ*NTHETA: GAP= $$$$$"}},
    {-16, {"MATRIX ON CARD $$$$$$$$ IS NOT QUADRATIC"}},
    {-17, {"ERROR IN CREATION OF WAVE SPECTRUM IERR= $$$$$"}},
    {-18, {"INTERFACE FILE NO. $$$$$$ HAS BEEN DIVO ALREADY"}},
    {-19, {"NO INTERFACE FILES HAS BEEN DIVO BEFORE"}},
    {-21, {"ALREADY DEFINED - USE CHANGE COMMAND"}},
    {-22, {"DOES NOT EXIST  - USE DEFINE COMMAND"}},
    {-23, {"$$$$$$$$ HAS NOT BEEN DEFINED YET"}},
    {-24, {"MAXIMUM $$$$$ DATA SETS OF THIS TYPE MAY BE DEFINED"}},
    {-25, {"DATA SET NUMBER $$$$$ ALREADY DEFINED"}},
    {-26, {"DATA SET NUMBER $$$$$ DOES NOT EXIST"}},
    {-27, {"THIS NAME HAS NOT BEEN DEFINED"}},
    {-28, {"Next step MUST be:", "A) Read a Global Response Interface File or", "B) Define a data set by using the command", "   SET GLOBAL-VARIABLE CHARACTERISTIC-DATA"}},
    {-29, {"NO CHARACTERISTIC DATA EXISTS. PLEASE DIVO", "THIS DATA FROM A GLOBAL RESPONSE INTERFACE FILE", "OR GIVE IT IN BY THE SET COMMAND"}},
    {-31, {"INPUT VALUE MUST BE GREATER THAN THE FIRST VALUE GIVEN"}},
    {-32, {"INPUT VALUE MUST BE POSITIVE OR ZERO"}},
    {-33, {"INPUT VALUE MUST BE GREATER THAN ZERO"}},
    {-34, {"INPUT VALUE MUST BE GREATER OR EQUAL TO $$$$$$$$$$"}},
    {-35, {"INPUT VALUE MUST BE GREATER THAN $$$$$$$$$$"}},
    {-36, {"VALUE MUST BE BETW. $$$$$$$$G$$$ AND $$$$$$$$G$$$"}},
    {-41, {"INPUT VALUE MUST BE SMALLER THAN THE LAST VALUE GIVEN"}},
    {-42, {"INPUT VALUE MUST BE NEGATIVE OR ZERO"}},
    {-43, {"INPUT VALUE MUST BE SMALLER THAN ZERO"}},
    {-44, {"INPUT VALUE MUST BE SMALLER OR EQUAL TO $$$$$$$$$$"}},
    {-45, {"INPUT VALUE MUST BE SMALLER THAN $$$$$$$$$$"}},
    {-46, {"MAXIMUM NUMBERS OF WAVE SPECTRA USED IN SHORT TERM", "RESPONSE IS $$$$$$$$$$.", "MAXIMUM SEQUENCE NUMBER IS CHANGED TO $$$$$$$$$$."}},
    {-47, {"THE ELEMENT NUMBER HAS TO BE WITHIN A 6X6-MATRIX:", "11 - 12 - 13 - 14 - 15 - 16", "21 - ................. - 26", ":                        : ", "61 - 62 - 63 - 64 - 65 - 66"}},
    {-51, {"$$$$$$$$ IS AN ILLEGAL ALTERNATIVE"}},
    {-52, {"THE RESPONSE $$$$$$$$ DOES NOT EXIST"}},
    {-53, {"ERROR IN $$$$$$ IERROR = $$$$$$"}},
    {-54, {"THIS CARDTYPE IS NOT DEFINED : $$$$$$$$"}},
    {-55, {"ALTERNATIVE TEXT IS NOT YET ALLOWED"}},
    {-56, {"NO RESPONSES FOR WAVE DIRECTION : $$$$$$$$G$$$"}},
    {-57, {"MAX NO OF FULL RANGE HS/TZ OR ALPHA/OMGP $$$$ EXCEEDED"}},
    {-58, {"NUMBER OF DISCRETE DIRECTIONS MUST BE 3,5,7 OR 9,", "AND AS MINIMUM COVER A 180 DEGREES INTERVAL"}},
    {-59, {"$$$$$$$$ IS NOT OF RESPONSE TYPE $$$$$$$$$$$$$$$$$$$$$$$$$"}},
    {-61, {"$$$$$$$$ IS NOT OF RESPONSE TYPE:", "$$$$$$$$$$$$$$$$$$$$$$$$$$$$$$$$$$$$$$$", "$$$$$$$$$$$$$$$$$$$$$$$$$$$$$$$$$$$$$$$"}},
    {-62, {"NO WAVE SPECTRA HAS BEEN DEFINED"}},
    {-63, {"THERE ARE MISMATCHING WAVE DIRECTIONS"}},
    {-64, {"THERE ARE MISMATCHING SPACINGS"}},
    {-65, {"THERE IS NOT EQUAL SPACING BETWEEN THE WAVE DIRECTIONS"}},
    {-66, {"ONLY THE 6 FIRST WAVE DIRECTIONS WILL BE PLOTTED"}},
    {-67, {cmd::kInputIsCommandLog}},
    {-68, {"ILLEGAL SIZE VALUE"}},
    {-71, {"THE FREQUENCY $$$$$$$$G$$$ DOES NOT EXSITS"}},
    {-72, {"MAXIMUM NUMBER OF FREQUENCIES IS : $$$"}},
    {-73, {"MINIMUM NUMBER OF FREQUENCIES IS : $$$"}},
    {-74, {"THE NO. OF FREQ. HAS TO BE $$$ FOR WAVE DIR NO. $$$", "RESPONSE $$$$$$$$ IS NOT USE IN THE COMBINATION"}},
    {-75, {"THE FREQUENCY $$$$$$$$G$$$ IS ALREADY USED"}},
    {-76, {"FREQUENCY RANGE HAS TO BE FROM $$$$$$$$G$$$ TO $$$$$$$$G$$$", "FOR BOTH $$$$$$$$ AND $$$$$$$$ FOR WAVE DIR. $$$$$$$$G$$$"}},
    {-77, {"SHORT CRESTED SEA REQUESTS EQUAL FREQUENCY RANGE FOR ALL WAVE", "DIRECTIONS. SPECTRA FOR RESPONSE $$$$$$$$ ARE NOT CALCULATED"}},
    {-78, {"RESPONSE SPECTRA FOR DRIFT FORCES CANNOT BE CALCULATED"}},
    {-79, {"THIS WAVE DIRECTION IS SPECIFIED BEFORE"}},
    {-81, {"TIME STEP $$$$$$$$ OF THE TABLE FILE, ON LINE $$$$$$$$, BREAKS THE EVEN RISE",
           "OF THE TIMES BEFORE IT: A ROW FROM LINE $$$$$$$$ ON MAY LACK A VALUE.",
           "THE STEPS ARE KEPT AS READ. TABLE FILE:"}},
    {-82, {"LINE $$$$$$$$ OF THE TABLE FILE HOLDS A TOKEN THAT IS NO 4-BYTE REAL:"}},
    {-83, {"PLOT SIZE $$ ($$$$ MM SQUARE) DOES NOT FIT THE PAPER OF $$$$ X $$$$ MM:",
           "THE PLOT IS DRAWN AS ASKED AND CUT OFF AT THE PAPER'S EDGE"}},
};

// Alternatives are kept in the order in which they are handed out, and the default counts along
// that order. The lists of -901 and -902 differ by "TRANSFER-FUNCTION", so "END" is position 11 in
// the first and 10 in the second. "END" is not a required member: -4104 offers just "ON" and
// "OFF".
const AltSetEntry kAltSets[] = {
    {{-901},
     {"SMOOTHING-OF-SPECTRUM", "AVERAGING-OF-SPECTRUM", "SEASTATE-DURATION", "TIME-RANGE",
      "REMOVAL-OF-MEAN-AND-DRIFT", "RAINFLOW-COUNTING", "SN-CURVE", "SHAPE-OR-FORCE-DIAGRAM-DATA",
      "TIME-SERIES-COMBINATION", "TRANSFER-FUNCTION", "END"},
     11},
    {{-902},
     {"SMOOTHING-OF-SPECTRUM", "AVERAGING-OF-SPECTRUM", "SEASTATE-DURATION", "TIME-RANGE",
      "REMOVAL-OF-MEAN-AND-DRIFT", "RAINFLOW-COUNTING", "SN-CURVE", "SHAPE-OR-FORCE-DIAGRAM-DATA",
      "TIME-SERIES-COMBINATION", "END"},
     10},
    {{-903}, {"SN-CURVE", "TRANSFER-FUNCTION", "TIME-SERIES-COMBINATION", "END"}, 4},
    {{-904},
     {"TRANSFER-FUNCTION", "TIME-SERIES-STATISTICS", "SPECTRUM-STATISTICS",
      "EXTREME-VALUE-STATISTICS", "RAINFLOW-COUNTING", "TIME-SERIES-COMBINATION",
      "GENERAL-TIME-SERIES", "ELEMENTAL-TIME-SERIES", "NODAL-TIME-SERIES", "SUPERELEMENTS", "END"},
     11},
    {{-905, -906},
     {"TRANSFER-FUNCTION", "TIME-SERIES", "SPECTRUM", "EXTREME-VALUE-STATISTICS", "FORCE-DIAGRAM",
      "SHAPE", "END"},
     7},
    {{-4104}, {"ON", "OFF"}, 1},
    {{-4105}, {"START-AND-STOP", "START-VALUE", "STOP-VALUE", "ALL"}, 1},
    {{-4108}, {"REMOVE-MEAN", "REMOVE-DRIFT", "REMOVE-BOTH-MEAN-AND-DRIFT", "NO-REMOVAL"}, 3},
    {{-4109, -4114, -4115, -4217}, {"END"}, 1},
    {{-4110}, {"NONE"}, 1},
    {{-4113}, {"NO-AVERAGING-OF-SPECTRUM"}, 1},
    {{-4201}, {"NODE", "ELEMENT", "GENERAL", "COMBINATION-OF-TIME-SERIES", "END"}, 5},
    {{-4216}, {"SIGXX", "TAUXY", "TAUXZ", "TAUTXY", "SIGBYX", "SIGBZX", "BRACE", "CHORD"}, 7},
    {{-4218}, {"(", "END"}, 1},
    {{-4219}, {")"}, 1},
    {{-4301}, {"WEIBULL"}, 1},
    {{-4302}, {"GLOBAL-MINIMA", "GLOBAL-MAXIMA"}, 2},
    {{-4401}, {"STEPS-ON-PLOT", "STRUCTURE", "SCALING-FACTOR", "END"}, 4},
    {{-4402, -4406}, {"GROUP", "ALL", "END"}, 3},
    {{-4409}, {"NXXE", "NXX", "NXY", "NXZ", "MXX", "MXY", "MXZ", "END"}, 8},
    {{-6302}, {"XY-PLANE", "XZ-PLANE", "YZ-PLANE", "YX-PLANE", "ZX-PLANE", "ZY-PLANE", "END"}, 7},
};

// Linear search by exact number; the order of the table does not matter. The pointer refers to the
// static table, so it stays valid and must not be freed.
const PromptEntry* find_prompt(int number) {
  for (const auto& e : kPrompts)
    if (e.number == number) return &e;
  // Null for a number in a gap, such as -2214, which lies between two defined prompts. The caller
  // has to test for it before reading the text.
  return nullptr;
}

// Searches the number list of each row, so -905 and -906 both lead to the same row. The result
// points into the static table.
const AltSetEntry* find_set(int set) {
  for (const auto& e : kAltSets)
    for (int s : e.sets)
      if (s == set) return &e;
  // Null means that no list exists for the number, which is possible even when a prompt with that
  // number does: -4101 has a prompt but no alternatives.
  return nullptr;
}

// Writes one alternative in the form the caller wants: exact length when length is 0 or negative,
// else as a field of length characters.
void store_entry(std::string& out, std::string_view value, int length) {
  // This test also keeps a negative length away from the string constructor below, where it would
  // turn into a huge unsigned size and throw.
  if (length <= 0) {
    out = std::string(value);
    return;
  }
  // The string gets its full width before fill_fixed receives it. With length 8 and "END", out
  // starts as eight blanks and the value is then placed in that field.
  out = std::string(length, ' ');
  svc::fill_fixed(out, value);
}

}  // namespace

// Looks the prompt up and places it in text through fill_fixed. An unknown number is reported, but
// the caller still gets a visible text and can go on.
void GETPRO(int number, std::string& text) {
  const PromptEntry* e = find_prompt(number);
  if (e == nullptr) {
    // The text is set before the report is made, so the output is defined on this path too.
    svc::fill_fixed(text, kMissing);
    // MXPMSG only puts the lines of message -2; MSGINT then supplies the number for its field and
    // MSGUSE issues it with severity 5. The three calls must stay in this order.
    MXPMSG(-2);
    svc::MSGINT(number);
    svc::MSGUSE(5);
    return;
  }
  svc::fill_fixed(text, e->text);
}

// Puts the lines of a message but does not issue it. After the call the caller fills the fields
// and finishes with MSGUSE, as GETPRO does for -2 and ReportOpenFailure for -5.
void MXPMSG(int number) {
  for (const auto& e : kMessages) {
    if (e.number != number) continue;
    for (std::string_view line : e.lines) svc::MSGPUT(line);
    // Returns with the message still open. A MSGUSE here would issue it before the caller has
    // filled in its values.
    return;
  }
  // This text is written out here and not fetched from kMessages: a lookup through MXPMSG that
  // failed would call itself without end.
  svc::MSGPUT("UNKNOWN ERROR MESSAGE NO $$$$$ (MXPMSG)");
  svc::MSGINT(number);
  svc::MSGUSE(5);
  // The report above has already been closed by MSGUSE, while the caller will still make its own
  // fill and MSGUSE calls. This line gives those calls a message to act on, as a known number
  // would have done.
  svc::MSGPUT(kMissing);
}

// Delivers what is needed to ask for one alternative: prompt, list, count and default position.
// The size of the number decides where the prompt comes from; the list comes from kAltSets in both
// cases. A set without a list is reported and replaced by a list holding just "END".
void ALTSET(int set, int max, int& deflt, std::string& prompt, std::vector<std::string>& list,
            int& count, int entry_length) {
  const AltSetEntry* e = nullptr;
  // From -1000 downwards the set shares its number with a prompt: -4105 gives "Select time range"
  // and the four range alternatives. GETPRO reports a missing prompt itself and the search for the
  // list still goes on, so -2214 yields message -2 and then message -3.
  if (-set >= 1000) {
    GETPRO(set, prompt);
    e = find_set(set);
  } else if (-set >= 900 && -set <= 999) {
    // Data types of a command have no entry in kPrompts, so the whole range -900 to -999 shares
    // this wording. It is set even when the number has no list, as for -907.
    svc::fill_fixed(prompt, "type of data");
    e = find_set(set);
  }
  // Reached by numbers without a row and by numbers outside both ranges, for example -100. In the
  // latter case prompt keeps what the caller passed in.
  if (e == nullptr) {
    // The single element has to exist before store_entry can write to list[0]. Default and count
    // are both 1, so the caller receives a consistent list with one valid choice.
    list.assign(1, std::string());
    store_entry(list[0], "END", entry_length);
    deflt = 1;
    count = 1;
    // Message -3 has one field, filled with the set number exactly as it was passed, sign
    // included.
    MXPMSG(-3);
    svc::MSGINT(set);
    svc::MSGUSE(5);
    return;
  }
  // Taken straight from the row; FillAltList works on the list and count and does not touch it.
  deflt = e->deflt;
  FillAltList(e->alternatives, max, list, count, entry_length);
}

// Copies alternatives into list, at most max of them, and sets count to the number stored. It
// needs no table row, so it also serves lists that are put together elsewhere.
void FillAltList(std::initializer_list<std::string_view> alternatives, int max,
                 std::vector<std::string>& list, int& count, int entry_length) {
  count = static_cast<int>(alternatives.size());
  // Too many alternatives are reported and the tail is dropped. The 11 entries of -904 with max 8
  // become count 8, ending at "ELEMENTAL-TIME-SERIES"; "NODAL-TIME-SERIES", "SUPERELEMENTS" and
  // "END" are lost.
  if (count > max) {
    svc::MSGPUT("NO. OF ALTERNATIVES TO LARGE");
    svc::MSGUSE(5);
    // A negative max is raised to 0 and gives an empty list. Without this the cast to an unsigned
    // size below would ask for an enormous one.
    count = std::max(max, 0);
  }
  // Discards whatever the caller's list held, so no entry of an earlier, longer list survives
  // behind count.
  list.assign(static_cast<std::size_t>(count), std::string());
  auto it = alternatives.begin();
  // An initializer list has no index operator, so an iterator runs beside k. The loop ends at
  // count, which never exceeds the number of alternatives, so the iterator stays within the list.
  for (int k = 0; k < count; ++k, ++it) store_entry(list[k], *it, entry_length);
}

// Reports a file that could not be opened through message -5: kind goes to the field on its first
// line, the name to the second line or, when too long, to lines of its own.
void ReportOpenFailure(std::string_view kind, std::string_view full_name, int ios) {
  // The name is cut to the length given by LENTXT before it is measured, so the choice below
  // depends on that length and not on the size of the string passed in.
  const std::string_view name = full_name.substr(0, static_cast<std::size_t>(svc::LENTXT(full_name)));
  // Room for the name on the second line of message -5. It has to follow the dollar field there if
  // that text is changed.
  constexpr std::size_t kField = 52;
  constexpr std::size_t kLine = 80;
  MXPMSG(-5);
  // The field for kind comes first in the message, so this call must precede the one that supplies
  // the name.
  svc::MSGTXT(kind);
  if (name.size() <= kField) {
    svc::MSGTXT(name);
  } else {
    // The name field is still filled, with a blank, so that its dollars do not remain in the
    // message. The full name follows in pieces of up to 80 characters: a name of 200 gives lines
    // of 80, 80 and 40, one of 53 gives a single line.
    svc::MSGTXT(" ");
    for (std::size_t k = 0; k < name.size(); k += kLine) svc::MSGPUT(name.substr(k, kLine));
  }
  // The status is handed over while the message is still open; MSGUSE closes the sequence and must
  // come last.
  svc::MSGOPR(ios);
  svc::MSGUSE(-1);
}

}  // namespace app
