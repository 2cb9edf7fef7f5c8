#pragma once

#include <stdexcept>
#include <string>
#include <string_view>

namespace sortiva {

// Raised by ParseDecimal for text that is not a number or whose value overflows.
class ConversionError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Reads a number typed with "." or "," as its decimal mark, in extended
// precision. Empty text is 0. The first "." (or, failing that, the first ",")
// stands for decimalSeparator; any further mark makes the text invalid, so
// "1.44" and "1,44" both read 1.44 and "1.2.3" fails. Accepted after that:
// blanks, a sign, digits with an optional separator and fraction (a lone
// separator is 0), an optional exponent, blanks. Throws ConversionError.
[[nodiscard]] long double ParseDecimal(std::string_view text, char decimalSeparator = '.');

} // namespace sortiva
