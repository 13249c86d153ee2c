// The controlling terminal of the process, reached directly (not through the standard streams,
// which may be redirected to files): one question and its answer line.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace plat {

// Writes QUESTION to the controlling terminal and reads one answer line from it (line end
// removed). Nothing when the process has no controlling terminal or it cannot be read.
[[nodiscard]] std::optional<std::string> ask_controlling_terminal(std::string_view question);

}  // namespace plat
