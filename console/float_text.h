// Floating point numbers as short decimal text that reads back as the same number.
//
// A float in the fewest significant digits from 6 to 9, a double from 15 to 17, that strtof or
// strtod read back as the very same number, written as printf's %g writes that many digits in
// the C locale (but for the last digit of a few, which may differ by one where printf's lies
// within a hair of halfway between two): 0.1, 16777216, 4.94065645841247e-324, -1.5806524806793655e+79;
// nan, inf, -0. printf and strtod take thousands of instructions over a number of random bits (its
// exponent is large); here it is a few dozen multiplications in long double, checked exactly where
// they could mislead.
#pragma once

#include <string>

std::string float_text(float value);
std::string double_text(double value);
