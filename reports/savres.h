// SAVRES stores a transfer function or a coherence function, computed on frequency lines, under
// the user's name as a response variable of data type 54: at most 60 of the lines, each as wave
// direction 0.0, angular frequency, and the two values.
#pragma once

#include <span>
#include <string_view>

namespace rep {

// The data type of transfer and coherence functions, and the most lines one holds.
inline constexpr int kResponseVariableType = 54;
inline constexpr int kMaxStoredLines = 60;

// MODE 1 DEFINE, 2 CHANGE (the entry NAME and its instance are deleted first); NAME at most 8
// characters; TEXT (its first 72 characters stored); R0 the lines handed over; KIND 1 transfer
// function (A real parts, B imaginary parts), 2 coherence function (A the coherence, B not
// used); FREQ the frequencies in cycles per unit of time. A, B and FREQ hold R0 values. With R0
// above 60 the rows are lines (i - 1) q + 1, i = 1..60, q = R0 div 60. The current result's
// work arrays receive the instance.
void SAVRES(int mode, std::string_view name, std::string_view text, int r0, int kind,
            std::span<const float> a, std::span<const float> b, std::span<const float> freq);

}  // namespace rep
