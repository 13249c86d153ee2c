// The table through which the reports reach the application. Every call goes through one check:
// an empty entry means the application never connected it, a fault of the program, so the call
// ends in the system error with the routine's name.
#include "reports/apphooks.h"

#include "services/teluma.h"

namespace rep {

namespace {

// The table lives inside this function, so it exists from the first call on, even when that call
// comes during the static initialisation of another source. Its entries start out null.
AppHooks& table() {
  static AppHooks hooks;
  return hooks;
}

// F is deduced as the entry's own function type, so the pointer handed back is called at once with
// the argument list declared in AppHooks. ROUTINE only names the entry in the error; nothing ties
// it to ENTRY, so a new wrapper must keep the two in step.
template <typename F>
F* connected(F* entry, std::string_view routine) {
  if (entry == nullptr) {
    svc::MSGPUT("APPLICATION ROUTINE NOT CONNECTED TO THE REPORTS");
    // The run must end here: the return below would otherwise hand a null pointer to a caller that
    // calls it straight away.
    svc::MSGSYS(routine);
  }
  return entry;
}

// Asks the application afresh each time and keeps no copy of the spans, so arrays that move are
// found at their new place. An empty entry is reported as WORKAR, not under the field's name.
WorkArrays work() { return connected(table().work, "WORKAR")(); }

}  // namespace

// Copies the table and does not merge: an entry left null in HOOKS also clears the one connected
// before. HOOKS itself need not outlive the call.
void SetAppHooks(const AppHooks& hooks) { table() = hooks; }
// The reference is to the live table, so a later SetAppHooks shows through it. Entries called
// through it bypass the null check in connected().
const AppHooks& AppCalls() { return table(); }
void apphooks_reset_for_tests() { table() = AppHooks{}; }

// Each of these three runs the work entry and keeps one of its spans, so a loop does better to
// take the span once before it starts.
std::span<std::int32_t> IDATA() { return work().idata; }
std::span<float> PDATA() { return work().pdata; }
std::span<float> RDATA() { return work().rdata; }

namespace app {

void GETDAT(std::string& keyword, std::int32_t itype, std::string& text, int& ni, int& np, int& nr,
            std::span<std::int32_t> idata, std::span<float> pdata, std::span<float> rdata,
            int& istat) {
  connected(table().GETDAT, "GETDAT")(keyword, itype, text, ni, np, nr, idata, pdata, rdata, istat);
}
void GETRES(std::int32_t pointer, std::string& keynam, std::string& text, std::int32_t type,
            int& ni, int& np, int& nr, std::span<std::int32_t> idata, std::span<float> pdata,
            std::span<float> rdata) {
  connected(table().GETRES, "GETRES")(pointer, keynam, text, type, ni, np, nr, idata, pdata, rdata);
}
void NEWRES(std::int32_t key, std::string_view keynam, std::string_view text, std::int32_t type,
            int ni, int np, int nr, std::span<const std::int32_t> idata,
            std::span<const float> pdata, std::span<const float> rdata, std::int32_t& pointer,
            int& status) {
  connected(table().NEWRES, "NEWRES")(key, keynam, text, type, ni, np, nr, idata, pdata, rdata,
                                      pointer, status);
}
void DELRES(std::int32_t type, std::int32_t pointer) {
  connected(table().DELRES, "DELRES")(type, pointer);
}
std::int32_t GPTFST(std::int32_t type, std::int32_t& pointer) {
  return connected(table().GPTFST, "GPTFST")(type, pointer);
}
// P is copied before the entry writes POINTER, so a walk through the instances can pass one
// variable for both.
std::int32_t GPTNTH(std::int32_t type, std::int32_t p, std::int32_t& pointer) {
  return connected(table().GPTNTH, "GPTNTH")(type, p, pointer);
}
// The default 0 for ENTRY_LENGTH stands only in the header's declaration: a function pointer
// carries no defaults, so the wrapper passes the value on every time.
void ALTSEF(int iset, int maxalt, int& idef, std::string& prompt, AltList& alts, int& nalt,
            int entry_length) {
  connected(table().ALTSEF, "ALTSEF")(iset, maxalt, idef, prompt, alts, nalt, entry_length);
}
void ALTSET(int set, int max, int& deflt, std::string& prompt, AltList& list, int& count,
            int entry_length) {
  connected(table().ALTSET, "ALTSET")(set, max, deflt, prompt, list, count, entry_length);
}
void GETPRO(int number, std::string& text) { connected(table().GETPRO, "GETPRO")(number, text); }
void MXPMSG(int number) { connected(table().MXPMSG, "MXPMSG")(number); }
void CMPNAM(int rtype, int count, std::span<const std::int32_t> numbers,
            std::span<std::string> names, int& status) {
  connected(table().CMPNAM, "CMPNAM")(rtype, count, numbers, names, status);
}
void COMPNO(int rtype, int count, std::span<const std::string> names,
            std::span<std::int32_t> numbers, int& status) {
  connected(table().COMPNO, "COMPNO")(rtype, count, names, numbers, status);
}
void PRIHDG(int flag) { connected(table().PRIHDG, "PRIHDG")(flag); }
void GETTIT(std::span<std::string> title, int& nlines) {
  connected(table().GETTIT, "GETTIT")(title, nlines);
}
void WAVNUM(float omega, float& k, float g, float h, float tolerance, std::int32_t& iterations) {
  connected(table().WAVNUM, "WAVNUM")(omega, k, g, h, tolerance, iterations);
}
// VALUE goes by reference with whatever it holds, so a caller that needs a known result when the
// entry writes nothing sets it first, as app_integer in reports/dgsetup.cpp does.
void GETI(int number, std::int32_t& value) { connected(table().GETI, "GETI")(number, value); }
void GETC(int number, std::string& text) { connected(table().GETC, "GETC")(number, text); }
void GETR(int number, float& value) { connected(table().GETR, "GETR")(number, value); }
void PUTI(int number, std::int32_t value) { connected(table().PUTI, "PUTI")(number, value); }
void REAHIS(int kind, int number, int point, int rtype, int comp, float start, float stop,
            int msgflag, int& record, int& n, int& first, int& last, int& status) {
  connected(table().REAHIS, "REAHIS")(kind, number, point, rtype, comp, start, stop, msgflag,
                                      record, n, first, last, status);
}
// The mirror of REAHIS: RECORD goes in by value and KIND to COMP come out.
void REAHI2(int record, int readflag, float start, float stop, int& kind, int& number,
            int& point, int& rtype, int& comp, int& n, int& first, int& last, int& status) {
  connected(table().REAHI2, "REAHI2")(record, readflag, start, stop, kind, number, point, rtype,
                                      comp, n, first, last, status);
}
void GETORD(std::string_view name, int& count, SeriesTitle& title, int& first, int& last,
            int& status) {
  connected(table().GETORD, "GETORD")(name, count, title, first, last, status);
}
void CMBSER(int nsel, std::span<const std::int32_t> records, std::span<const float> factors,
            float start, float stop, int& first, int& last, int& status) {
  connected(table().CMBSER, "CMBSER")(nsel, records, factors, start, stop, first, last, status);
}
void EXSELM(int element, int& found) { connected(table().EXSELM, "EXSELM")(element, found); }
void EXSNOD(int node, int& found) { connected(table().EXSNOD, "EXSNOD")(node, found); }
// COUNT comes before DEFLT here and in the four routines below, but ALTSEF, ALTSET and HOTSAV take
// the default first. Both are int references, so a swap compiles without a word.
void STRPAV(int element, int malt, AltList& alts, int& count, int& deflt) {
  connected(table().STRPAV, "STRPAV")(element, malt, alts, count, deflt);
}
void RTYPAV(int element, int point, int malt, AltList& alts, int& count, int& deflt) {
  connected(table().RTYPAV, "RTYPAV")(element, point, malt, alts, count, deflt);
}
void CTYPAV(int element, int point, int rtype, int malt, AltList& alts, int& count, int& deflt,
            int& status) {
  connected(table().CTYPAV, "CTYPAV")(element, point, rtype, malt, alts, count, deflt, status);
}
void RTPNAV(int node, int malt, AltList& alts, int& count, int& deflt) {
  connected(table().RTPNAV, "RTPNAV")(node, malt, alts, count, deflt);
}
void CTPNAV(int node, int rtype, int malt, AltList& alts, int& count, int& deflt, int& status) {
  connected(table().CTPNAV, "CTPNAV")(node, rtype, malt, alts, count, deflt, status);
}
void RSPLAB(int rtype, int comp, int number, int point, SeriesTitle& labels,
            std::array<int, 2>& lengths) {
  connected(table().RSPLAB, "RSPLAB")(rtype, comp, number, point, labels, lengths);
}
void HOTSAV(int element, int station, int mode, int& nhot, int malt, int& deflt, AltList& alts,
            int& count, int& status) {
  connected(table().HOTSAV, "HOTSAV")(element, station, mode, nhot, malt, deflt, alts, count,
                                      status);
}
void CALHOT(int hotspot, int element, int station, int code, float start, float stop, int& n,
            SeriesTitle& title, int& first, int& last, int& status) {
  connected(table().CALHOT, "CALHOT")(hotspot, element, station, code, start, stop, n, title,
                                      first, last, status);
}
// Reads the table without connected(), because this entry is only a notice and may stay empty; the
// other wrappers end in the system error then.
void hotspot_sweep(bool running) {
  if (table().hotspot_sweep != nullptr) table().hotspot_sweep(running);
}

}  // namespace app

}  // namespace rep
