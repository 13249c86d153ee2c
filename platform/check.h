// Checks of the rules a module states at the top of its source file. In the checking build
// (MARLINEX_CHECKS, on with the sanitizers) a broken rule writes "CHECK FAILED: <rule>" with
// its place to standard error and aborts at once: the state is no longer what the code assumes,
// so nothing (no data base) is saved on the way out. Elsewhere the condition is not evaluated.
#pragma once

#if MARLINEX_CHECKS
#define MX_CHECK(cond, rule) \
  ((cond) ? static_cast<void>(0) : ::plat::check_failed(rule, #cond, __FILE__, __LINE__))
#else
#define MX_CHECK(cond, rule) static_cast<void>(sizeof(static_cast<bool>(cond)))
#endif

namespace plat {

// True in the checking build.
inline constexpr bool kChecks = MARLINEX_CHECKS != 0;

// Reports the broken RULE with its CONDITION and place, then ends the run.
[[noreturn]] void check_failed(const char* rule, const char* condition, const char* file, int line);

}  // namespace plat
