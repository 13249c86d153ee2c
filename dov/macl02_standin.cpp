// Minimal stand-in of MACL02 (see macl02_standin.h). Weak, so that the real close routine of the
// data handling system, once in the library, takes its place without a duplicate definition.
#include "dov/macl02_standin.h"

namespace dov {

[[gnu::weak]] void MACL02(std::int64_t /*ifil*/) {}

}  // namespace dov
