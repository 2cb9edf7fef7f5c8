#include "ParseDecimal.h"

#include <cctype>
#include <charconv>

namespace sortiva {

namespace {

bool IsDigit(char c)
{
    return c >= '0' && c <= '9';
}

[[noreturn]] void Fail(std::string_view text)
{
    throw ConversionError("'" + std::string(text) + "' is not a valid number");
}

} // namespace

long double ParseDecimal(std::string_view text, char decimalSeparator)
{
    if (text.empty())
        return 0;

    std::string t(text);
    std::size_t mark = t.find('.');
    if (mark == std::string::npos)
        mark = t.find(',');
    if (mark != std::string::npos)
        t[mark] = decimalSeparator;

    std::size_t i = 0;
    const std::size_t n = t.size();
    while (i < n && t[i] == ' ')
        ++i;
    bool negative = false;
    if (i < n && (t[i] == '+' || t[i] == '-'))
        negative = t[i++] == '-';

    std::string whole, fraction;
    while (i < n && IsDigit(t[i]))
        whole += t[i++];
    bool separator = false;
    if (i < n && t[i] == decimalSeparator) {
        separator = true;
        ++i;
        while (i < n && IsDigit(t[i]))
            fraction += t[i++];
    }
    if (whole.empty() && fraction.empty() && !separator)
        Fail(text);

    std::string exponent;
    bool exponentNegative = false;
    if (i < n && (t[i] == 'e' || t[i] == 'E')) {
        ++i;
        if (i < n && (t[i] == '+' || t[i] == '-'))
            exponentNegative = t[i++] == '-';
        while (i < n && IsDigit(t[i]))
            exponent += t[i++];
        if (exponent.empty())
            Fail(text);
    }
    while (i < n && t[i] == ' ')
        ++i;
    if (i != n)
        Fail(text);

    // Rebuilt in a fixed form so that the conversion is independent of the
    // process locale (from_chars never consults it).
    std::string plain = (whole.empty() ? "0" : whole) + "." + (fraction.empty() ? "0" : fraction);
    if (!exponent.empty())
        plain += std::string("e") + (exponentNegative ? "-" : "") + exponent;

    long double value = 0;
    const auto [end, ec] = std::from_chars(plain.data(), plain.data() + plain.size(), value);
    if (ec == std::errc::result_out_of_range) {
        // Underflow reads as 0, as a tiny typed value should; overflow fails.
        const std::string digits = whole + fraction;
        const std::size_t firstNonZero = digits.find_first_not_of('0');
        if (firstNonZero == std::string::npos)
            return 0;
        if (exponentNegative && exponent.size() > 4)
            return 0;
        long long magnitude =
            static_cast<long long>(whole.size()) - static_cast<long long>(firstNonZero);
        if (exponent.size() <= 6) {
            const long long e = std::stoll(exponent.empty() ? "0" : exponent);
            magnitude += exponentNegative ? -e : e;
        } else {
            magnitude = exponentNegative ? -1 : 1;
        }
        if (magnitude < 0)
            return 0;
        Fail(text);
    }
    if (ec != std::errc{} || end != plain.data() + plain.size())
        Fail(text);
    return negative ? -value : value;
}

} // namespace sortiva
