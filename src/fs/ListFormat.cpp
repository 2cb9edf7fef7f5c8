/*
 * Turns an item into the bytes of one list entry, and tells beforehand why an item could not be
 * written in a given format. ListEntry checks nothing itself, so ListEntryProblem has to be asked
 * first. For a graft entry that check builds the real line with ListEntry and measures it, so the
 * length it judges is the length written. Nothing is kept between calls.
 */
#include "ListFormat.h"

namespace sortiva {

namespace {

// In xorriso's as_mkisofs pathspecs '\' must be escaped on both sides of
// the '=' and '=' in the image path; escaping '=' in the disk path too is
// allowed and keeps one rule.
std::string Escaped(std::string_view text)
{
    std::string out;
    out.reserve(text.size());
    for (const char c : text) {
        // The text a=b\c (5 bytes) becomes a\=b\\c (7 bytes), so the reserved size is only a lower
        // bound.
        if (c == '\\' || c == '=')
            out += '\\';
        out += c;
    }
    return out;
}

} // namespace

std::optional<ListFormat> ListFormatFromName(std::string_view name)
{
    if (name == "plain")
        return ListFormat::Plain;
    if (name == "nul")
        return ListFormat::Nul;
    if (name == "graft")
        return ListFormat::Graft;
    return std::nullopt;
}

std::string_view ListFormatName(ListFormat format)
{
    switch (format) {
    case ListFormat::Plain: return "plain";
    case ListFormat::Nul: return "nul";
    case ListFormat::Graft: return "graft";
    }
    return "plain";
}

std::string ListEntryProblem(ListFormat format, std::string_view name, std::string_view path)
{
    if (path.empty())
        return "has no path";
    if (path.find('\0') != std::string_view::npos)
        return "holds a NUL byte, which no path can";
    // A line break is harmless where NUL ends the entry, and the name is not written, so the later
    // checks do not apply.
    if (format == ListFormat::Nul)
        return {};
    if (path.find('\n') != std::string_view::npos)
        return std::string("holds a line break, which a list of one path a line cannot "
                           "express; the NUL-separated format can");
    if (format == ListFormat::Plain)
        return {};
    // back() needs a path that is not empty, which the first check ensures.
    if (path.back() == '\r')
        return "ends in a carriage return, which xorriso takes for part of the line's end";
    // A piece of a split folder stands below the root by its kept path.
    for (std::size_t start = 0;;) {
        const auto slash = name.find('/', start);
        // On the last part slash is npos; the count is then larger than what is left, and substr
        // stops at the end. "a/b" gives "a" and "b", while "a//b" or "a/" gives an empty part and
        // is refused.
        const std::string_view part = name.substr(start, slash - start);
        if (part.empty() || part == "." || part == ".." ||
            part.find('\n') != std::string_view::npos)
            return "has no name of its own to stand at the image's root";
        if (slash == std::string_view::npos)
            break;
        start = slash + 1;
    }
    // Measured after escaping and without the line's end: name "a=b" with path "/x" makes
    // /a\=b=/x, 8 bytes.
    const std::size_t line = ListEntry(format, name, path).size() - 1;
    if (line > LongestGraftLine)
        return "makes a graft line of " + std::to_string(line) + " bytes; xorriso reads " +
               std::to_string(LongestGraftLine) + " at most";
    return {};
}

std::string ListEntry(ListFormat format, std::string_view name, std::string_view path)
{
    switch (format) {
    case ListFormat::Plain: return std::string(path) + '\n';
    // Added as a single char, since "\0" as a C string would add nothing.
    case ListFormat::Nul: return std::string(path) + '\0';
    case ListFormat::Graft: {
        std::string line = "/";
        line += Escaped(name);
        line += '=';
        line += Escaped(path);
        line += '\n';
        return line;
    }
    }
    return {};
}

} // namespace sortiva
