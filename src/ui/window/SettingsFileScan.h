#pragma once

#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace sortiva {

// What the settings library (QSettings' INI reader) would make of a settings
// file that a person, an editor or a failing disk has changed. The file is
// read line by line the way the library splits lines: double quotes, "\"
// escapes, ";" comments and [section] lines. The library drops some damage
// without a word: a "[" or "[]" line puts every later value under a section
// nobody reads, an unclosed quote or a "\" at the end of a line swallows the
// lines after it, the text after an unquoted ";" and a line without "=" are
// skipped, and bytes that are not UTF-8 become U+FFFD.

struct SettingsLineFault {
    int line = 0;     // counted from 1
    std::string name; // the program's stored value on that line; empty for other lines
    std::string what; // what is wrong, and what the reading does about it
};

struct SettingsFileScan {
    // In line order.
    std::vector<SettingsLineFault> faults;
    // Sound lines that still cost something: a name or a section written
    // twice (the library reads the last value, and drops the first when the
    // file is written again). In line order.
    std::vector<SettingsLineFault> repeats;
    // The file with every faulty line blanked or mended, so that the library
    // reads each sound line wherever the damage stands. A faulty line of a
    // value is blanked (that value keeps its default); a faulty [section]
    // line is mended. Line numbers stay as they were. A text value written
    // without quotes around a "," (which the library would read as a list) is
    // quoted, so that it reads as typed. A UTF-8 mark at the start is left
    // out.
    std::string mended;
    // The program's stored values on sound lines that the mended file holds
    // outside any section: the line and the value as written (the last one
    // when a name is written twice, as the library keeps the last).
    struct Found {
        int line = 0;
        std::string text;
    };
    std::map<std::string, Found, std::less<>> values;
};

// Text of the file as a message may quote it: control characters and bytes
// that are not UTF-8 are written out ("\\x01", "\\xE9"), so that what the
// line holds can be seen and nothing in it acts on the message.
[[nodiscard]] std::string EscapedForMessage(std::string_view text);

// Costs one pass over the bytes.
[[nodiscard]] SettingsFileScan ScanSettingsFile(std::string_view bytes);

} // namespace sortiva
