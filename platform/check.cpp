// The end of the run on a broken rule (checking build).
#include "platform/check.h"

#include <cstdio>
#include <cstdlib>

namespace plat {

void check_failed(const char* rule, const char* condition, const char* file, int line) {
  std::fprintf(stderr, "CHECK FAILED: %s (%s) at %s:%d\n", rule, condition, file, line);
  std::fflush(stderr);
  std::abort();
}

}  // namespace plat
