#include "SizeText.h"

namespace sortiva {

namespace {

// value / 2^shift written with one decimal, halves rounded up, in exact
// integer arithmetic: the whole part and the remainder are scaled apart so
// that even the largest 64-bit size cannot overflow.
std::string OneDecimal(ByteCount size, unsigned shift, char sep)
{
    const ByteCount whole = size >> shift;
    const ByteCount rest = size & ((ByteCount{1} << shift) - 1);
    const ByteCount tenths = whole * 10 + ((rest * 10 + (ByteCount{1} << (shift - 1))) >> shift);
    std::string text = std::to_string(tenths / 10);
    text += sep;
    text += static_cast<char>('0' + tenths % 10);
    return text;
}

} // namespace

std::string SizeToText(ByteCount size, char decimalSeparator)
{
    if (size == 0)
        return "0 Kb";
    if (size <= 1023)
        return std::to_string(size);
    if (size < 1000000)
        return std::to_string(size / 1024) + " Kb";
    if (size < 1000000000)
        return OneDecimal(size, 20, decimalSeparator) + " Mb";
    return OneDecimal(size, 30, decimalSeparator) + " Gb";
}

} // namespace sortiva
