// Numerical module (OMRIK): the machine constants of single and double precision and a root
// finder for a function of one variable on a bracketing interval. Plain functions, no state;
// the version routine is registered with the version registry at start-up.
#pragma once

#include <functional>
#include <string>

namespace stats {

// Machine constant i (1 smallest positive magnitude, 2 largest magnitude, 3 smallest relative
// spacing, 4 machine epsilon, 5 log10 of 2) as stored patterns, not the exact IEEE limits.
// An index outside 1..5 is a system error.
float R1MACH(int i);
double D1MACH(int i);

// Root of f on [a, b] to the absolute accuracy tol (Brent's method: inverse quadratic
// interpolation, secant, bisection). f must change sign on [a, b]; this is not checked.
double ZEROIN(double a, double b, const std::function<double(double)>& f, double tol);

// Version routine: name, title, version, implementation update, fifth text, date. Each text's
// size is its declared length: it is filled, cut to that length and padded with blanks.
void OMRVRS(std::string& name, std::string& title, std::string& version, std::string& impl,
            std::string& text5, std::string& date);

}  // namespace stats
