// Decimal text to floating values, rounded as strtod and strtof round (to nearest, ties to even)
// but without their locale: the common texts (up to 19 significant digits, powers of ten exact
// in a double) in a few operations, the rest through std::from_chars. The counterpart of the
// shortest texts of float_text.cpp.
#pragma once

#include <string_view>

namespace jet {

// Strict decimal text: [-+]digits[.digits][e[-+]digits] (at least one digit before the
// exponent), nothing else. False when `text` is not; else the value: a double +-inf beyond its
// range and +-0 below it, a single +-inf beyond its range either way.
bool readDouble(std::string_view text, double& out);
bool readSingle(std::string_view text, float& out);

}  // namespace jet
