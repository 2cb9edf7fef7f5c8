// Item lists as files and as standard input: the checks of every line, and
// the paths found again when a list file is read back after the run.

#include "CliRun.h"
#include "ItemListReader.h"
#include "PathStore.h"
#include "TempFolder.h"

#include <nlohmann/json.hpp>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <unistd.h>

namespace sortiva {
namespace {

using testing::Cli;
using testing::CliRun;

// An item's path in --json: its text, or its bytes where it is not UTF-8.
std::string JsonItemPath(const nlohmann::json& item)
{
    if (!item.contains("path_hex"))
        return item["path"];
    const std::string hex = item["path_hex"];
    std::string path;
    for (std::size_t k = 0; k < hex.size(); k += 2)
        path += static_cast<char>(std::stoi(hex.substr(k, 2), nullptr, 16));
    return path;
}

// The same list given as standard input and as a regular file: the two are
// read by different code after the run (copies against the file read back).
enum class Source { StandardInput, File };

class ItemListSource : public ::testing::TestWithParam<Source> {
protected:
    CliRun Run(std::vector<std::string> args, const std::string& list)
    {
        if (GetParam() == Source::StandardInput) {
            args.insert(args.begin(), {"--items", "-"});
            return Cli(args, list);
        }
        std::ofstream(File(), std::ios::binary) << list;
        args.insert(args.begin(), {"--items", File()});
        return Cli(args);
    }
    // What the front calls the list in its messages.
    std::string Name() const { return GetParam() == Source::StandardInput ? "items" : File(); }
    std::string File() const { return (folder_.Path() / "list").string(); }

    testing::TempFolder folder_{"item-list"};
};

INSTANTIATE_TEST_SUITE_P(BothSources, ItemListSource,
                         ::testing::Values(Source::StandardInput, Source::File),
                         [](const auto& info) {
                             return info.param == Source::File ? "File" : "StandardInput";
                         });

TEST_P(ItemListSource, BadLinesAreRefusedWithTheirNumber)
{
    using namespace std::string_literals;
    const std::string longPath(65535, 'p'); // "1 " + this = 65537 bytes: one over
    // A line of the wrong shape is followed by the shape expected.
    const std::string shape = "; --items expects one item a line: SIZE<TAB>PATH, as find "
                              "-printf '%s\\t%p\\n' and du -sb write it";
    const std::pair<std::string, std::string> cases[] = {
        {"12\n", "line 1: expected one tab or space after the byte count, then the path" + shape},
        {"12 \n", "line 1: the path is missing" + shape},
        {"12 \r\n", "line 1: the path is missing" + shape},
        {"1 a\n\n-5 b\n", "line 3: does not start with a byte count" + shape},
        {"99999999999999999999 a\n", "line 1: the byte count is too large"},
        {"18446744073709551615 a\n1 b\n", "line 2: the sizes add up to more than 16 EiB"},
        {"12x a\n",
         "line 1: expected one tab or space after the byte count, then the path" + shape},
        // Cut at the NUL, the path would name another file ("a").
        {"1 ok\n3 a\0x\n"s, "line 2: the path holds a NUL byte"},
        {"3 \0\n"s, "line 1: the path holds a NUL byte"},
        {"1.5 a\n", "line 1: the size must be a whole number of bytes" + shape},
        {"1 a\n1,5 b\n", "line 2: the size must be a whole number of bytes" + shape},
        {"1 a\n1 " + longPath + "\n2 b\n", "line 2: longer than 64 KiB"},
        // Without a line end the line is refused before it is read whole.
        {"1 a\n\n1 " + longPath, "line 3: longer than 64 KiB"},
        {std::string(3 << 20, '7'), "line 1: longer than 64 KiB"},
    };
    for (const auto& [list, message] : cases) {
        const CliRun run = Run({"--group-size", "1"}, list);
        EXPECT_EQ(run.status, 2) << message;
        EXPECT_EQ(run.out, "") << message;
        EXPECT_EQ(run.err, "sortiva-cli: " + Name() + ": " + message + "\n");
    }
}

// -0 given what other commands write: the message counts items, not lines,
// and says what the list should look like.
TEST(NulEndedItemList, WrongInputSaysTheShapeExpected)
{
    using namespace std::string_literals;
    const std::string shape = "; -0 expects each item as SIZE<TAB>PATH ended by a NUL byte, as "
                              "find -printf '%s\\t%p\\0' and du -0 -sb write it";
    const std::pair<std::string, std::string> cases[] = {
        // find -print0: paths without sizes
        {"/home/a/x.jpg\0/home/a/y.jpg\0"s, "item 1: does not start with a byte count" + shape},
        // find -printf '%s\t%p\n' or du -sb: lines, without a NUL anywhere
        {"600\t/home/a/x.jpg\n400\t/home/a/y.jpg\n",
         "item 1: the path holds a line end followed by another size and path, as a list of "
         "lines would" +
             shape + "; a list of lines is read with --items"},
        {"12\0"s, "item 1: expected one tab or space after the byte count, then the path" + shape},
    };
    for (const auto& [list, message] : cases) {
        const CliRun run = Cli({"--group-size", "1", "-0", "-"}, list);
        EXPECT_EQ(run.status, 2) << message;
        EXPECT_EQ(run.out, "") << message;
        EXPECT_EQ(run.err, "sortiva-cli: items: " + message + "\n");
    }
    // A name may still hold a line end that no size follows.
    const CliRun odd = Cli({"--group-size", "1K", "-0", "-", "--json"}, "5\ttwo\nlines\0"s);
    EXPECT_EQ(odd.status, 0) << odd.err;
    EXPECT_EQ(nlohmann::json::parse(odd.out)["items"][0]["path"], "two\nlines");
}

TEST_P(ItemListSource, LineEndsAndTheLengthBound)
{
    const std::string longest(65534, 'q'); // "1 " + this = 65536 bytes: accepted
    const struct {
        std::string list;
        std::vector<std::pair<std::string, ByteCount>> items; // in list order
    } cases[] = {
        {"10 a\r\n20\tb c\r\n\r\n30 d\n", {{"a", 10}, {"b c", 20}, {"d", 30}}},
        {"10 a\r\n20 b\r", {{"a", 10}, {"b", 20}}},
        {"10 a\rb\n", {{"a\rb", 10}}}, // a CR inside a path is part of it
        {"10 a\r\r\n", {{"a\r", 10}}}, // one CR is the line end's
        {"\n\r\n\n5 x", {{"x", 5}}},
        {"1 " + longest + "\n", {{longest, 1}}},
        {"1 " + longest, {{longest, 1}}},
    };
    for (const auto& c : cases) {
        const CliRun run =
            Run({"--group-size", "1", "--unit", "Gb", "--merge", "none", "--json"}, c.list);
        ASSERT_EQ(run.status, 0) << run.err;
        auto items = nlohmann::json::parse(run.out)["items"];
        std::vector<std::pair<std::string, ByteCount>> read;
        for (const auto& item : items)
            read.emplace_back(item["path"], item["size"]);
        auto expected = c.items;
        std::sort(read.begin(), read.end());
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(read, expected) << c.list.substr(0, 40);
    }
}

// Paths are kept after what they share with the first of their block of
// 16: lists whose paths share all, part or none of it, cut inside UTF-8 or
// inside bytes that are no UTF-8, as long as a list's path can be, and
// with a file given beside the list, whose path is kept after the list's.
// The JSON and the listing give every path back byte for byte.
TEST_P(ItemListSource, PathsSharingTheirFoldersComeBackByteForByte)
{
    std::vector<std::string> album;
    for (int i = 1; i <= 17; ++i)
        album.push_back("/music/album/track-" + std::to_string(i) + ".flac");
    const std::string longest = "/l" + std::string(65532, 'x'); // 65,534 bytes
    const struct {
        const char* name;
        std::vector<std::string> paths;
    } cases[] = {
        {"17 paths of one folder", album},
        {"cut inside UTF-8",
         {"/caf\xc3\xa9/\xe2\x82\xac.txt", "/caf\xc3\xaa", "/caf\xc3\xa9/\xe2\x82\xad", "/caf\xc3",
          "/caf\xc3\xa9/\xf0\x9f\x98\x80", "/caf\xc3\xa9/\xe2\x82"}},
        {"bytes 0x80 to 0xFF",
         {"/\x80\x80\x80\x80/a", "/\x80\x80\x80\x81", "/\x80\x80\x80\x80\x80", "/\xbf\xff\xfe",
          "/\x80\x80\x80\x80/a\xed\xa0\x80"}},
        {"as long as a path of a list can be",
         {longest, longest.substr(0, 40000) + "y", "/l", longest, "/m" + longest.substr(2)}},
        {"the same path, shorter and longer", {"/d/x", "/d/x", "/d", "/d/x/y", "/", "/d/x"}},
    };
    const std::string given = (folder_.Path() / "given-\xe9").string();
    std::ofstream(given) << "12345";
    for (const auto& c : cases)
        for (const bool withGiven : {false, true}) {
            SCOPED_TRACE(std::string(c.name) + (withGiven ? ", a file given beside" : ""));
            std::string list;
            for (const std::string& path : c.paths)
                list += "1\t" + path + "\n"; // the longest line a list holds
            std::vector<std::string> expected = c.paths;
            std::vector<std::string> args = {"--group-size", "1",       "--unit",
                                             "Gb",           "--merge", "none"};
            if (withGiven) {
                args.push_back(given);
                expected.push_back(given);
            }
            std::sort(expected.begin(), expected.end());

            args.push_back("--json");
            const CliRun json = Run(args, list);
            ASSERT_EQ(json.status, 0) << json.err;
            std::vector<std::string> read;
            const auto parsed = nlohmann::json::parse(json.out);
            for (const auto& item : parsed["items"])
                read.push_back(JsonItemPath(item));
            std::sort(read.begin(), read.end());
            EXPECT_TRUE(read == expected) << "--json";

            args.pop_back();
            const CliRun listing = Run(args, list);
            ASSERT_EQ(listing.status, 0) << listing.err;
            std::vector<std::string> listed;
            std::istringstream lines(listing.out);
            for (std::string line; std::getline(lines, line);)
                if (line.starts_with("    "))
                    listed.push_back(line.substr(line.find('\t') + 1));
            std::sort(listed.begin(), listed.end());
            EXPECT_TRUE(listed == expected) << "the listing";
        }
}

// Random lists with blank lines, CR LF ends, spaces, tabs and bytes that are
// not UTF-8 in their paths: the front prints the same from a pipe and from a
// file, every path comes out byte for byte, and the JSON is in the compact
// form nlohmann::json writes.
TEST(ItemListSources, PipeAndFileGiveTheSameResult)
{
    testing::TempFolder folder("item-list-random");
    const std::string file = (folder.Path() / "list").string();
    std::mt19937 random(20240615);
    const std::string pathBytes =
        std::string("abc /._-\t\"\\\x01\x1f\x7f\r") + "\xc3\xa9\xe2\x82\xac\xe9\xff\xf0\x9f";
    for (int round = 0; round < 40; ++round) {
        std::string list;
        std::vector<std::pair<std::string, ByteCount>> expected;
        const int lines = std::uniform_int_distribution(0, 300)(random);
        for (int i = 0; i < lines; ++i) {
            if (random() % 10 == 0) {
                list += random() % 2 ? "\n" : "\r\n";
                continue;
            }
            const ByteCount size = random() % 3 == 0 ? random() % 2000 : random() % 5000000;
            std::string path;
            const int length = std::uniform_int_distribution(1, 60)(random);
            for (int k = 0; k < length; ++k)
                path += pathBytes[random() % pathBytes.size()];
            if (path.back() == '\r')
                path.back() = 'z';
            list += std::to_string(size) + (random() % 2 ? " " : "\t") + path;
            if (i + 1 < lines || random() % 2)
                list += random() % 3 == 0 ? "\r\n" : "\n";
            expected.emplace_back(path, size);
        }
        std::ofstream(file, std::ios::binary) << list;
        const std::vector<std::string> options = {"--group-size", "5", "--unit", "Mb", "--json"};
        auto fromPipe = options;
        fromPipe.insert(fromPipe.end(), {"--items", "-"});
        auto fromFile = options;
        fromFile.insert(fromFile.end(), {"--items", file});
        const CliRun piped = Cli(fromPipe, list);
        const CliRun filed = Cli(fromFile);
        ASSERT_EQ(piped.status, 0) << piped.err;
        ASSERT_EQ(filed.status, 0) << filed.err;
        EXPECT_EQ(piped.out, filed.out) << "round " << round;

        const auto json = nlohmann::ordered_json::parse(filed.out);
        EXPECT_EQ(json.dump() + "\n", filed.out) << "round " << round;
        std::vector<std::pair<std::string, ByteCount>> read;
        for (const auto& item : json["items"])
            read.emplace_back(JsonItemPath(item), item["size"]);
        std::sort(read.begin(), read.end());
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(read, expected) << "round " << round;
    }
}

// Paths from a pipe beyond the first block of 1 MiB go to a temporary file
// until the run is over; where none can be made they stay in memory. Either
// way they come back whole, as from a list file.
TEST(ItemListSources, LongPipeListsComeBackWhole)
{
    testing::TempFolder folder("item-list-long");
    const std::string file = (folder.Path() / "list").string();
    std::string list;
    for (int i = 0; i < 40000; ++i)
        list += std::to_string(i * 7919 % 100000) + "\t/archive/" + std::to_string(i % 97) +
                "/a path long enough to fill several blocks, caf\xe9 " + std::to_string(i) + "\n";
    std::ofstream(file, std::ios::binary) << list;
    const std::vector<std::string> options = {"--group-size", "1", "--json", "--items"};
    auto fromFile = options;
    fromFile.push_back(file);
    auto fromPipe = options;
    fromPipe.push_back("-");

    // One byte a group leaves nearly every item out.
    const CliRun filed = Cli(fromFile);
    ASSERT_EQ(filed.status, kLeftOutStatus) << filed.err;
    EXPECT_EQ(nlohmann::json::parse(filed.out)["items"].size(), 40000u);
    const char* before = std::getenv("TMPDIR");
    const std::string saved = before ? before : "";
    for (const char* tmp : {folder.Path().c_str(), "/nonexistent/folder"}) {
        ::setenv("TMPDIR", tmp, 1);
        const CliRun piped = Cli(fromPipe, list);
        EXPECT_EQ(piped.status, kLeftOutStatus) << piped.err;
        EXPECT_TRUE(piped.out == filed.out) << "TMPDIR=" << tmp;
    }
    if (before)
        ::setenv("TMPDIR", saved.c_str(), 1);
    else
        ::unsetenv("TMPDIR");
}

// A list file that changes between its reading and the reading back of its
// paths after the run: its paths could name other files, so nothing is shown
// or built from it.
TEST(ItemListFile, ChangedBeforeItsPathsAreReadBack)
{
    testing::TempFolder folder("item-list-changed");
    const std::string file = (folder.Path() / "list").string();
    const std::string list = "10 /data/a\n20 /data/b\n";
    const struct {
        const char* change;
        std::string content;
    } cases[] = {
        {"same size", "10 /data/x\n20 /data/b\n"},
        {"appended", list + "30 /data/c\n"},
        {"cut short", "10 /data/a\n"},
        {"not touched", list},
    };
    for (const auto& c : cases) {
        std::ofstream(file, std::ios::binary) << list;
        std::vector<ByteCount> sizes;
        PathStore paths;
        ReadItemList(::open(file.c_str(), O_RDONLY | O_CLOEXEC), sizes, paths);
        ASSERT_EQ(paths.Count(), 2u);
        if (c.content != list) {
            std::ofstream rewrite(file, std::ios::binary | std::ios::in);
            rewrite << c.content;
        }
        if (c.content.size() < list.size())
            std::filesystem::resize_file(file, c.content.size());
        if (c.content == list) {
            paths.Load();
            std::string scratch;
            EXPECT_EQ(paths.Path(0, scratch), "/data/a");
            EXPECT_EQ(paths.Path(1, scratch), "/data/b");
        } else {
            EXPECT_THROW(paths.Load(), PathStoreError) << c.change;
            EXPECT_THROW(paths.Load(), PathStoreError) << c.change << ", asked again";
        }
    }
}

} // namespace
} // namespace sortiva
