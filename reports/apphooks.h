// How the dialogues, reports and diagrams reach the application, which is built above them: a
// table of entries that app fills at its start-up (app::ConnectReports, called by DUXINI and so
// by the application test fixture). A reports routine calls app::NAME(...) from inside namespace
// rep, which is rep::app::NAME below, with the argument list of the application's own routine,
// and reads the current-result work arrays through IDATA(), PDATA() and RDATA(). An entry left
// empty is an impossible state: the call is a system error naming the routine.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace rep {

// Sizes shared with the application (it checks them against its own at compile time).
inline constexpr int kMaxIdata = 100;
inline constexpr int kMaxReals = 500000;      // MXR: places of PDATA and RDATA
inline constexpr int kTitleLength = 72;       // each line of a series title or label
inline constexpr int kAltLength = 50;         // entries of the selection dialogue's lists
inline constexpr int kMaxAlternatives = 40;   // MALT of the selection dialogue

// The two lines that name a series: the description (heading) and the ordinate's title, each
// 72 characters, blank-padded.
using SeriesTitle = std::array<std::string, 2>;

// The current result's work arrays: IDATA (100 integers), PDATA (times) and RDATA (values),
// 500000 reals each; position i of the Fortran-style 1-based text is element i - 1.
struct WorkArrays {
  std::span<std::int32_t> idata;
  std::span<float> pdata;
  std::span<float> rdata;
};

// The entries, with the argument lists of the application's routines:
//   work:   the current result's work arrays.
//   GETDAT, GETRES: a stored definition by name / by pointer (altsef.h, resins.h).
//   NEWRES, DELRES: a result instance created / deleted (resins.h).
//   GPTFST, GPTNTH: the first instance of a data type and the next one (resins.h).
//   ALTSEF, ALTSET, GETPRO, MXPMSG: the alternative, prompt and message tables.
//   CMPNAM, COMPNO: component names of result types 1-7 and back.
//   PRIHDG, GETTIT: the print heading and the title lines.
//   WAVNUM: the wave number of linear surface waves.
//   GETI, GETC, GETR, PUTI: the parameter store.
//   REAHIS, REAHI2, GETORD, CMBSER: the time-series readers (a results-layer failure gives -2).
//   EXSELM .. RSPLAB: what the results file holds as alternative lists, and response labels.
//   HOTSAV, CALHOT: hotspots of an element station and their stress series.
//   hotspot_sweep: true at the start of an all-hotspots sequence (the force series of the
//           station are then kept between CALHOT calls), false when it ends.
using AltList = std::vector<std::string>;
struct AppHooks {
  WorkArrays (*work)() = nullptr;
  void (*GETDAT)(std::string& keyword, std::int32_t itype, std::string& text, int& ni, int& np,
                 int& nr, std::span<std::int32_t> idata, std::span<float> pdata,
                 std::span<float> rdata, int& istat) = nullptr;
  void (*GETRES)(std::int32_t pointer, std::string& keynam, std::string& text, std::int32_t type,
                 int& ni, int& np, int& nr, std::span<std::int32_t> idata,
                 std::span<float> pdata, std::span<float> rdata) = nullptr;
  void (*NEWRES)(std::int32_t key, std::string_view keynam, std::string_view text,
                 std::int32_t type, int ni, int np, int nr, std::span<const std::int32_t> idata,
                 std::span<const float> pdata, std::span<const float> rdata,
                 std::int32_t& pointer, int& status) = nullptr;
  void (*DELRES)(std::int32_t type, std::int32_t pointer) = nullptr;
  std::int32_t (*GPTFST)(std::int32_t type, std::int32_t& pointer) = nullptr;
  std::int32_t (*GPTNTH)(std::int32_t type, std::int32_t p, std::int32_t& pointer) = nullptr;
  void (*ALTSEF)(int iset, int maxalt, int& idef, std::string& prompt, AltList& alts, int& nalt,
                 int entry_length) = nullptr;
  void (*ALTSET)(int set, int max, int& deflt, std::string& prompt, AltList& list, int& count,
                 int entry_length) = nullptr;
  void (*GETPRO)(int number, std::string& text) = nullptr;
  void (*MXPMSG)(int number) = nullptr;
  void (*CMPNAM)(int rtype, int count, std::span<const std::int32_t> numbers,
                 std::span<std::string> names, int& status) = nullptr;
  void (*COMPNO)(int rtype, int count, std::span<const std::string> names,
                 std::span<std::int32_t> numbers, int& status) = nullptr;
  void (*PRIHDG)(int flag) = nullptr;
  void (*GETTIT)(std::span<std::string> title, int& nlines) = nullptr;
  void (*WAVNUM)(float omega, float& k, float g, float h, float tolerance,
                 std::int32_t& iterations) = nullptr;
  void (*GETI)(int number, std::int32_t& value) = nullptr;
  void (*GETC)(int number, std::string& text) = nullptr;
  void (*GETR)(int number, float& value) = nullptr;
  void (*PUTI)(int number, std::int32_t value) = nullptr;
  void (*REAHIS)(int kind, int number, int point, int rtype, int comp, float start, float stop,
                 int msgflag, int& record, int& n, int& first, int& last, int& status) = nullptr;
  void (*REAHI2)(int record, int readflag, float start, float stop, int& kind, int& number,
                 int& point, int& rtype, int& comp, int& n, int& first, int& last,
                 int& status) = nullptr;
  void (*GETORD)(std::string_view name, int& count, SeriesTitle& title, int& first, int& last,
                 int& status) = nullptr;
  void (*CMBSER)(int nsel, std::span<const std::int32_t> records, std::span<const float> factors,
                 float start, float stop, int& first, int& last, int& status) = nullptr;
  void (*EXSELM)(int element, int& found) = nullptr;
  void (*EXSNOD)(int node, int& found) = nullptr;
  void (*STRPAV)(int element, int malt, AltList& alts, int& count, int& deflt) = nullptr;
  void (*RTYPAV)(int element, int point, int malt, AltList& alts, int& count,
                 int& deflt) = nullptr;
  void (*CTYPAV)(int element, int point, int rtype, int malt, AltList& alts, int& count,
                 int& deflt, int& status) = nullptr;
  void (*RTPNAV)(int node, int malt, AltList& alts, int& count, int& deflt) = nullptr;
  void (*CTPNAV)(int node, int rtype, int malt, AltList& alts, int& count, int& deflt,
                 int& status) = nullptr;
  void (*RSPLAB)(int rtype, int comp, int number, int point, SeriesTitle& labels,
                 std::array<int, 2>& lengths) = nullptr;
  void (*HOTSAV)(int element, int station, int mode, int& nhot, int malt, int& deflt,
                 AltList& alts, int& count, int& status) = nullptr;
  void (*CALHOT)(int hotspot, int element, int station, int code, float start, float stop,
                 int& n, SeriesTitle& title, int& first, int& last, int& status) = nullptr;
  void (*hotspot_sweep)(bool running) = nullptr;
};

// Replaces the whole table (the application's start-up).
void SetAppHooks(const AppHooks& hooks);
[[nodiscard]] const AppHooks& AppCalls();
// Empties the table (tests).
void apphooks_reset_for_tests();

// The work arrays through the table.
[[nodiscard]] std::span<std::int32_t> IDATA();
[[nodiscard]] std::span<float> PDATA();
[[nodiscard]] std::span<float> RDATA();

// The application's routines as the reports reach them; each calls its entry.
namespace app {
void GETDAT(std::string& keyword, std::int32_t itype, std::string& text, int& ni, int& np, int& nr,
            std::span<std::int32_t> idata, std::span<float> pdata, std::span<float> rdata,
            int& istat);
void GETRES(std::int32_t pointer, std::string& keynam, std::string& text, std::int32_t type,
            int& ni, int& np, int& nr, std::span<std::int32_t> idata, std::span<float> pdata,
            std::span<float> rdata);
void NEWRES(std::int32_t key, std::string_view keynam, std::string_view text, std::int32_t type,
            int ni, int np, int nr, std::span<const std::int32_t> idata,
            std::span<const float> pdata, std::span<const float> rdata, std::int32_t& pointer,
            int& status);
void DELRES(std::int32_t type, std::int32_t pointer);
std::int32_t GPTFST(std::int32_t type, std::int32_t& pointer);
std::int32_t GPTNTH(std::int32_t type, std::int32_t p, std::int32_t& pointer);
void ALTSEF(int iset, int maxalt, int& idef, std::string& prompt, AltList& alts, int& nalt,
            int entry_length = 0);
void ALTSET(int set, int max, int& deflt, std::string& prompt, AltList& list, int& count,
            int entry_length = 0);
void GETPRO(int number, std::string& text);
void MXPMSG(int number);
void CMPNAM(int rtype, int count, std::span<const std::int32_t> numbers,
            std::span<std::string> names, int& status);
void COMPNO(int rtype, int count, std::span<const std::string> names,
            std::span<std::int32_t> numbers, int& status);
void PRIHDG(int flag);
void GETTIT(std::span<std::string> title, int& nlines);
void WAVNUM(float omega, float& k, float g, float h, float tolerance, std::int32_t& iterations);
void GETI(int number, std::int32_t& value);
void GETC(int number, std::string& text);
void GETR(int number, float& value);
void PUTI(int number, std::int32_t value);
void REAHIS(int kind, int number, int point, int rtype, int comp, float start, float stop,
            int msgflag, int& record, int& n, int& first, int& last, int& status);
void REAHI2(int record, int readflag, float start, float stop, int& kind, int& number,
            int& point, int& rtype, int& comp, int& n, int& first, int& last, int& status);
void GETORD(std::string_view name, int& count, SeriesTitle& title, int& first, int& last,
            int& status);
void CMBSER(int nsel, std::span<const std::int32_t> records, std::span<const float> factors,
            float start, float stop, int& first, int& last, int& status);
void EXSELM(int element, int& found);
void EXSNOD(int node, int& found);
void STRPAV(int element, int malt, AltList& alts, int& count, int& deflt);
void RTYPAV(int element, int point, int malt, AltList& alts, int& count, int& deflt);
void CTYPAV(int element, int point, int rtype, int malt, AltList& alts, int& count, int& deflt,
            int& status);
void RTPNAV(int node, int malt, AltList& alts, int& count, int& deflt);
void CTPNAV(int node, int rtype, int malt, AltList& alts, int& count, int& deflt, int& status);
void RSPLAB(int rtype, int comp, int number, int point, SeriesTitle& labels,
            std::array<int, 2>& lengths);
void HOTSAV(int element, int station, int mode, int& nhot, int malt, int& deflt, AltList& alts,
            int& count, int& status);
void CALHOT(int hotspot, int element, int station, int code, float start, float stop, int& n,
            SeriesTitle& title, int& first, int& last, int& status);
// Start (true) or end (false) of an all-hotspots sequence; nothing when the entry is empty.
void hotspot_sweep(bool running);
}  // namespace app

}  // namespace rep
