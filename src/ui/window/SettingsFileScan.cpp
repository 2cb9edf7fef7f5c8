/*
 * Finds the lines of an INI settings file that QSettings would misread, and builds a copy in which
 * they no longer do harm. ScanSettingsFile splits the bytes into physical lines, and Shape
 * measures each one. Value lines are judged at once: faulty ones are blanked, and sound ones of
 * the program are recorded. Section lines are only collected at that point and judged after the
 * last line, because a section can be at fault for the values found under it. Finally the lines
 * are joined again with their own breaks. A line keeps its index throughout, which ties faults,
 * sections and the mended text together.
 */
#include "SettingsFileScan.h"

#include "OptionTable.h"
#include "Utf8Code.h"

#include <algorithm>
#include <cstdint>

namespace sortiva {

namespace {

bool IsSpace(char c)
{
    return c == ' ' || c == '\t'; // the library's blanks within a line
}

std::string_view Trim(std::string_view s)
{
    while (!s.empty() && IsSpace(s.front()))
        s.remove_prefix(1);
    while (!s.empty() && IsSpace(s.back()))
        s.remove_suffix(1);
    return s;
}

// Folds ASCII letters only, whatever the locale; other bytes must match exactly, and so must the
// lengths.
bool EqualsNoCase(std::string_view a, std::string_view b)
{
    return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
        const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; };
        return lower(x) == lower(y);
    });
}

// Whether a line is UTF-8 text: valid, and without a NUL, which no value
// typed in the options panel holds.
bool IsUtf8(std::string_view s)
{
    // Relies on DecodeUtf8 giving a Length of at least 1, as do the loops in Quote and
    // EscapedForMessage; a step of 0 would never end.
    for (std::size_t i = 0; i < s.size();) {
        const Utf8Step step = DecodeUtf8(s, i);
        if (!step.Valid || step.Code == 0)
            return false;
        i += step.Length;
    }
    return true;
}

// A line as quoted in a message: short, and on one line; cut after the
// last whole character within 40 bytes.
std::string Quote(std::string_view s)
{
    constexpr std::size_t kLongest = 40;
    std::size_t shown = 0;
    // The limit counts bytes of the line before escaping, so the quoted text may come out longer.
    // With 39 ASCII characters and then a two-byte one, next becomes 41, the loop stops at 39, and
    // "..." marks the cut.
    while (shown < s.size()) {
        const std::size_t next = shown + DecodeUtf8(s, shown).Length;
        if (next > kLongest)
            break;
        shown = next;
    }
    std::string quoted(1, '"');
    quoted.append(EscapedForMessage(s.substr(0, shown)));
    quoted.append(s.size() > shown ? "...\"" : "\"");
    return quoted;
}

// One physical line as the library's line splitter sees it.
struct LineShape {
    std::size_t start = 0;     // first character after leading blanks
    std::size_t equals = 0;    // the first "=" outside quotes; npos when none
    std::size_t end = 0;       // where the library's line ends: the line's end or an unquoted ";"
    bool comment = false;      // a ";" line
    bool joinsNext = false;    // ends in a "\" that escapes the line break
    bool openQuote = false;    // a quote is still open at the line's end
    bool textAfterCut = false; // something other than blanks follows an unquoted ";"
};

// Walks the line once, tracking quotes and escapes; all offsets count from the start of the line,
// leading blanks included. For Name="a;b";rest the "=" is at 4, the ";" at 7 is inside quotes and
// passed over, and the one at 10 becomes the end, with textAfterCut set.
LineShape Shape(std::string_view s)
{
    LineShape shape;
    shape.equals = std::string_view::npos;
    shape.end = s.size();
    std::size_t i = 0;
    while (i < s.size() && IsSpace(s[i]))
        ++i;
    shape.start = i;
    if (i < s.size() && s[i] == ';') {
        shape.comment = true;
        return shape;
    }
    bool inQuotes = false;
    for (; i < s.size(); ++i) {
        const char c = s[i];
        if (c == '\\') {
            // Only an unpaired "\" gets here as the last character: in a line ending in "\\" the
            // first one has already stepped over the second.
            if (i + 1 == s.size()) {
                shape.joinsNext = true;
                break;
            }
            // Stepping over it keeps an escaped quote from toggling inQuotes, and an escaped ";"
            // or "=" from ending the line or the name.
            ++i; // the escaped character
        } else if (c == '"') {
            inQuotes = !inQuotes;
        } else if (c == '=' && !inQuotes && shape.equals == std::string_view::npos) {
            shape.equals = i;
        } else if (c == ';' && !inQuotes) {
            shape.end = i;
            shape.textAfterCut = !Trim(s.substr(i + 1)).empty();
            return shape;
        }
    }
    shape.openQuote = inQuotes;
    return shape;
}

// A [section] line held back until the whole file has been seen; lineIndex counts from 0, unlike
// the line numbers in messages.
struct Section {
    std::size_t lineIndex = 0;
    std::string name;
    bool closed = true;
    bool damaged = false; // joins the next line or leaves a quote open
    // The program's value names found under this section. One entry is enough to have the line
    // rewritten as [General].
    std::vector<std::string> ours;
};

} // namespace

std::string EscapedForMessage(std::string_view text)
{
    static constexpr char Hex[] = "0123456789ABCDEF";
    const auto escape = [](std::string& to, unsigned value, int digits, char kind) {
        to += '\\';
        to += kind;
        for (int d = digits - 1; d >= 0; --d)
            to += Hex[(value >> (4 * d)) & 0xF];
    };
    std::string shown;
    shown.reserve(text.size());
    for (std::size_t i = 0; i < text.size();) {
        const Utf8Step step = DecodeUtf8(text, i);
        if (!step.Valid) {
            for (std::size_t k = 0; k < step.Length; ++k)
                escape(shown, static_cast<std::uint8_t>(text[i + k]), 2, 'x');
        } else if (step.Code < 0x20 || step.Code == 0x7F) {
            escape(shown, step.Code, 2, 'x');
        } else if (step.Code >= 0x80 && step.Code < 0xA0) {
            escape(shown, step.Code, 4, 'u'); // C1 controls
        } else {
            shown.append(text.substr(i, step.Length));
        }
        i += step.Length;
    }
    return shown;
}

SettingsFileScan ScanSettingsFile(std::string_view bytes)
{
    SettingsFileScan scan;

    // Physical lines, each with its own break ("\n", "\r\n" or "\r").
    if (bytes.substr(0, 3) == "\xEF\xBB\xBF")
        bytes.remove_prefix(3);
    // The lines are copies, because faulty ones get changed; the breaks are only views into bytes.
    // Both grow together, so breaks[n] belongs to text[n]. For "a\r\nb" the breaks are "\r\n" and
    // an empty one, and a break at the very end of the file adds no further line.
    std::vector<std::string> text;
    std::vector<std::string_view> breaks;
    for (std::size_t pos = 0; pos < bytes.size();) {
        std::size_t end = bytes.find_first_of("\r\n", pos);
        if (end == std::string_view::npos)
            end = bytes.size();
        std::size_t next = end;
        if (next < bytes.size())
            next += bytes.substr(next, 2) == "\r\n" ? 2 : 1;
        text.emplace_back(bytes.substr(pos, end - pos));
        breaks.push_back(bytes.substr(end, next - end));
        pos = next;
    }

    std::vector<Section> sections;
    bool topLevel = true;
    // Where each section and each name within one was first written.
    std::map<std::string, int, std::less<>> sectionLines;
    std::map<std::string, int, std::less<>> nameLines;
    // Lines before the first section share this key with those under [General], so a name written
    // in both places counts as a repeat.
    std::string sectionKey = "General";
    const auto fault = [&](std::size_t index, std::string name, std::string what) {
        scan.faults.push_back({static_cast<int>(index + 1), std::move(name), std::move(what)});
    };

    for (std::size_t n = 0; n < text.size(); ++n) {
        std::string& line = text[n];
        const LineShape shape = Shape(line);
        if (shape.comment || shape.start == line.size())
            continue;
        // Never empty here: the character at shape.start is neither a blank nor ";", so the end
        // lies beyond it and front() may be called.
        const std::string_view logical =
            std::string_view(line).substr(shape.start, shape.end - shape.start);

        if (logical.front() == '[') {
            Section section;
            section.lineIndex = n;
            // For "[Foo]" close is 4 and the name is the 3 characters after the bracket; without a
            // "]" the rest of the line is the name.
            const std::size_t close = logical.find(']');
            section.closed = close != std::string_view::npos;
            section.name =
                Trim(logical.substr(1, section.closed ? close - 1 : std::string_view::npos));
            section.damaged = shape.joinsNext || shape.openQuote;
            topLevel = EqualsNoCase(section.name, "General");
            sectionKey = topLevel ? std::string("General") : section.name;
            if (section.closed && !section.damaged && !section.name.empty()) {
                // An entry already there is left alone, so a third [A] still points to the line of
                // the first.
                const auto [at, first] = sectionLines.try_emplace(sectionKey, int(n + 1));
                if (!first)
                    scan.repeats.push_back(
                        {int(n + 1),
                         {},
                         "the section [" + EscapedForMessage(section.name) +
                             "] is written again (first on line " + std::to_string(at->second) +
                             "); its values are read together with the first one's"});
            }
            sections.push_back(std::move(section));
            continue;
        }

        // Taken from the whole line and not from logical, because the offsets in shape count from
        // the line's start.
        const std::string_view key =
            shape.equals == std::string_view::npos
                ? std::string_view()
                : Trim(std::string_view(line).substr(shape.start, shape.equals - shape.start));
        const OptionRow* ours = FindStoredOption(key);
        const std::string name = ours ? std::string(key) : std::string();
        const std::string_view skipped = ours ? "; the default is kept" : "; the line is skipped";
        std::string problem;
        // The first test that matches wins, so a line yields at most one fault.
        if (shape.equals == std::string_view::npos)
            problem = Quote(logical) + " is not a value";
        else if (key.empty())
            problem = Quote(logical) + " is a value without a name";
        else if (shape.openQuote)
            problem = "a quote opened on this line is not closed, which would join the lines after "
                      "it to it";
        else if (shape.joinsNext)
            problem = "it ends in \"\\\", which would join the next line to it";
        else if (shape.textAfterCut)
            problem = "the text after \";\" would be cut off";
        else if (!IsUtf8(line))
            problem = "it is not UTF-8 text";
        // A faulty line goes no further: it enters neither nameLines nor values, so it cannot
        // replace an earlier sound line of the same name. It is cleared only now, since logical
        // and key are views into it.
        if (!problem.empty()) {
            fault(n, name, problem + std::string(skipped));
            line.clear();
            continue;
        }
        {
            // A line cannot contain "\n", so joining section and name with it never makes two
            // different pairs look alike.
            const auto [at, first] =
                nameLines.try_emplace(sectionKey + '\n' + std::string(key), int(n + 1));
            if (!first) {
                scan.repeats.push_back(
                    {int(n + 1), name,
                     "\"" + EscapedForMessage(key) + "\" is written again (first on line " +
                         std::to_string(at->second) + "); this line's value is read, and line " +
                         std::to_string(at->second) + "'s is lost when the settings are saved"});
                at->second = int(n + 1);
            }
        }
        if (!ours)
            continue;
        // For "Top = 5 ;" the "=" is at 4 and the end at 8, which leaves the 3 characters " 5 ",
        // trimmed to "5".
        const std::string_view value =
            Trim(std::string_view(line).substr(shape.equals + 1, shape.end - shape.equals - 1));
        // The value is recorded below as if it stood outside sections. Noting its name here makes
        // that true, because the loop over sections then turns this section's line into [General].
        if (!sections.empty() && !topLevel)
            sections.back().ours.push_back(name);
        scan.values[name] = {static_cast<int>(n + 1), std::string(value)};
        // Finding a "," proves that the value is not empty, so front() may be called. A leading
        // "@" is left alone because QSettings marks typed values such as @ByteArray(...) with it.
        // Name=a, b becomes Name="a, b", while values keeps the text without the added quotes.
        if (ours->Kind == OptionKind::Text && value.find(',') != std::string_view::npos &&
            value.find('"') == std::string_view::npos && value.front() != '@')
            line = line.substr(0, shape.equals + 1) + '"' + std::string(value) + '"';
    }

    // A [section] line is faulty when the library cannot read it, or when it
    // hides values of the program, which are only read outside sections.
    for (const Section& s : sections) {
        std::string what;
        if (s.name.empty())
            what = Quote(Trim(text[s.lineIndex])) + " names no section";
        else if (!s.ours.empty())
            what = "the section [" + s.name + "] holds values of this program";
        else if (!s.closed)
            what = "the section name " + Quote(s.name) + " has no closing \"]\"";
        else if (s.damaged)
            what = "the section line would join the line after it to it";
        else
            continue;
        // Other sections keep their name, so that foreign values stay where they were: "[Foo\" has
        // the name "Foo\", loses the "\" and is written as "[Foo]".
        const bool general = s.name.empty() || !s.ours.empty();
        // Without the quote or "\" that joined lines.
        std::string name = s.name;
        std::erase_if(name, [](char c) { return c == '"' || c == '\\'; });
        const std::string mended = general ? "[General]" : "[" + name + "]";
        fault(s.lineIndex, {},
              what + (general ? "; the values after it are read as if it were not there"
                              : "; it is read as " + mended));
        text[s.lineIndex] = mended;
    }
    // The section faults were added after all the value faults, so line order has to be restored.
    // No two faults share a line, so an unstable sort is enough. The repeats were found in line
    // order already.
    std::sort(
        scan.faults.begin(), scan.faults.end(),
        [](const SettingsLineFault& a, const SettingsLineFault& b) { return a.line < b.line; });

    // Without the UTF-8 mark: before a [section] line the library takes it
    // for a line without "=" and reports the file as damaged.
    scan.mended.reserve(bytes.size());
    // Lines that were not changed must come out byte for byte, since Load compares this text with
    // the file's bytes to decide which of the two to read.
    for (std::size_t n = 0; n < text.size(); ++n) {
        scan.mended += text[n];
        scan.mended += breaks[n];
    }
    return scan;
}

} // namespace sortiva
