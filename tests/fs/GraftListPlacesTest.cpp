// A graft list puts every item where a build puts it: the same names, the
// same numbers for names that meet, pieces that would land on or inside
// one another apart. Checked twice per row: the list read as xorriso reads
// it (each entry's source tree under its image path, an entry on or inside
// another merging into it), and the image xorriso really makes from it.
// The build runs on a case-sensitive file system, as an image's Rock Ridge
// tree is one.

#include "BuildFixture.h"
#include "GroupListWriter.h"
#include "RunTool.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <map>

namespace sortiva {
namespace {

namespace fs = std::filesystem;
using testing::ExtractGraftList;
using testing::ReadAll;
using testing::RunTool;

// What lies below a folder: every file's path below it, and its content.
using Tree = std::map<std::string, std::string>;

Tree FilesBelow(const fs::path& folder)
{
    Tree files;
    for (const auto& entry : fs::recursive_directory_iterator(folder))
        if (entry.is_regular_file())
            files[fs::relative(entry.path(), folder).string()] =
                testing::BuildFixture::Read(entry.path());
    return files;
}

struct PlaceCase {
    const char* Name;
    std::vector<std::pair<std::string, std::string>> Files; // below the sources: content
    // Below the sources, in table order, all in group 1; "a|Videos/sub" is
    // the piece a/Videos/sub keeping "Videos/sub", "a/readme" a whole item.
    std::vector<std::string> Items;
    Tree Expect; // below the group folder
};
void PrintTo(const PlaceCase& c, std::ostream* out)
{
    *out << c.Name;
}

const PlaceCase PlaceCases[] = {
    // The case: a/Videos split so that sub is whole, b/Videos
    // further, so that sub/x is a piece of its own.
    {"WholeFolderThenAPieceInsideIt",
     {{"a/Videos/sub/x", "a's x"}, {"a/Videos/sub/y", "a's y"}, {"b/Videos/sub/x", "b's x"}},
     {"a|Videos/sub", "b|Videos/sub/x"},
     {{"Videos/sub/x", "a's x"}, {"Videos/sub/y", "a's y"}, {"Videos (2)/sub/x", "b's x"}}},
    {"APieceThenTheWholeFolderItLiesIn",
     {{"a/Videos/sub/x", "a's x"}, {"b/Videos/sub/x", "b's x"}},
     {"b|Videos/sub/x", "a|Videos/sub"},
     {{"Videos/sub/x", "b's x"}, {"Videos (2)/sub/x", "a's x"}}},
    {"AFileWhereAFolderGoes",
     {{"a/Videos/sub", "a's file"}, {"b/Videos/sub/x", "b's x"}},
     {"a|Videos/sub", "b|Videos/sub/x"},
     {{"Videos/sub", "a's file"}, {"Videos (2)/sub/x", "b's x"}}},
    {"ThreeDepthsOfOneFolder",
     {{"a/Videos/sub/x/deep", "a's"},
      {"b/Videos/sub/x/deep", "b's"},
      {"c/Videos/sub/x/deep", "c's"}},
     {"a|Videos/sub", "b|Videos/sub/x", "c|Videos/sub/x/deep"},
     {{"Videos/sub/x/deep", "a's"},
      {"Videos (2)/sub/x/deep", "b's"},
      {"Videos (3)/sub/x/deep", "c's"}}},
    // Pieces take their names before whole items: the whole "Videos (2)",
    // though first in the table, gives way to the numbered piece.
    {"AWholeItemNamedLikeANumberedPiece",
     {{"w/Videos (2)", "whole"}, {"a/Videos/sub/x", "a's x"}, {"b/Videos/sub/x", "b's x"}},
     {"w/Videos (2)", "a|Videos/sub", "b|Videos/sub/x"},
     {{"Videos/sub/x", "a's x"}, {"Videos (2)/sub/x", "b's x"}, {"Videos (2) (2)", "whole"}}},
    {"AWholeItemNamedLikeAPiecesFirstFolder",
     {{"w/Videos/p", "whole"}, {"a/Videos/q", "piece"}},
     {"w/Videos", "a|Videos/q"},
     {{"Videos/q", "piece"}, {"Videos (2)/p", "whole"}}},
    {"PiecesThatDoNotMeetShareTheirFolders",
     {{"a/Videos/p", "p"}, {"b/Videos/q", "q"}, {"b/Videos/sub/r", "r"}},
     {"a|Videos/p", "b|Videos/q", "b|Videos/sub"},
     {{"Videos/p", "p"}, {"Videos/q", "q"}, {"Videos/sub/r", "r"}}},
    {"PiecesOfOneNameInOneFolder",
     {{"a/Videos/x", "a's x"}, {"b/Videos/x", "b's x"}},
     {"a|Videos/x", "b|Videos/x"},
     {{"Videos/x", "a's x"}, {"Videos/x (2)", "b's x"}}},
    {"ItemsOfOneName",
     {{"a/readme.txt", "a"}, {"b/readme.txt", "b"}, {"c/readme.txt", "c"}},
     {"a/readme.txt", "b/readme.txt", "c/readme.txt"},
     {{"readme.txt", "a"}, {"readme (2).txt", "b"}, {"readme (3).txt", "c"}}},
    {"FoldersOfOneNameDoNotMerge",
     {{"a/Photos/1.jpg", "a's"}, {"b/Photos/1.jpg", "b's"}, {"c/Photos/1.jpg", "c's"}},
     {"a/Photos", "b/Photos/", "c/Photos/."},
     {{"Photos/1.jpg", "a's"}, {"Photos (2)/1.jpg", "b's"}, {"Photos (3)/1.jpg", "c's"}}},
    // An image, like this file system, tells case apart: nothing is numbered.
    {"NamesThatDifferInCase",
     {{"a/Readme.txt", "a"}, {"b/README.txt", "b"}, {"c/Docs/x", "c"}, {"d/DOCS/x", "d"}},
     {"a/Readme.txt", "b/README.txt", "c|Docs/x", "d|DOCS/x"},
     {{"Readme.txt", "a"}, {"README.txt", "b"}, {"Docs/x", "c"}, {"DOCS/x", "d"}}},
    {"NamesThatAreNoUtf8OrHoldTheListsSigns",
     {{"a/caf\xe9", "a"}, {"b/caf\xe9", "b"}, {"c/x=y/z\\w", "c"}, {"d/x=y/z\\w", "d"}},
     {"a/caf\xe9", "b/caf\xe9", "c|x=y/z\\w", "d|x=y/z\\w"},
     {{"caf\xe9", "a"}, {"caf\xe9 (2)", "b"}, {"x=y/z\\w", "c"}, {"x=y/z\\w (2)", "d"}}},
};

class GraftListFixture : public testing::BuildFixture {
protected:
    ListReport WriteList(const ItemTable& items)
    {
        ListRequest request;
        request.Folder = (root_ / "lists").string();
        request.Format = ListFormat::Graft;
        request.NodeCount = 2;
        fs::create_directories(request.Folder);
        return WriteGroupLists(items, request);
    }
};

class GraftListPlaces : public GraftListFixture, public ::testing::WithParamInterface<PlaceCase> {
protected:
    ItemTable Items(const PlaceCase& c)
    {
        ItemTable items;
        for (const std::string& text : c.Items) {
            const auto bar = text.find('|');
            FileItem item = Item((root_ / "src" / text.substr(0, bar)).string(), 1);
            if (bar != std::string::npos) {
                paths_[item.Id].Path.append("/").append(text, bar + 1);
                Keep(item, static_cast<std::uint32_t>(text.size() - bar - 1));
            }
            items.push_back(item);
        }
        return items;
    }

    void SetUp() override
    {
        GraftListFixture::SetUp();
        for (const auto& [path, content] : GetParam().Files)
            Src(path, content);
    }
};

// "/NAME=PATH" with '\' escaping '\' and '=': NAME and PATH.
std::pair<std::string, std::string> GraftLine(const std::string& line)
{
    std::pair<std::string, std::string> parts;
    std::string* part = &parts.first;
    for (std::size_t i = 1; i < line.size(); ++i) {
        if (line[i] == '\\' && i + 1 < line.size())
            *part += line[++i];
        else if (line[i] == '=' && part == &parts.first)
            part = &parts.second;
        else
            *part += line[i];
    }
    return parts;
}

TEST_P(GraftListPlaces, AsABuildPlacesThem)
{
    const PlaceCase& c = GetParam();
    const ItemTable items = Items(c);
    const BuildReport built = BuildGroups(items, Request(2));
    ASSERT_TRUE(built.Problems.empty()) << Problems(built);
    EXPECT_EQ(FilesBelow(Out("Sortiva.1")), c.Expect) << "built";

    const ListReport listed = WriteList(items);
    ASSERT_TRUE(listed.Problems.empty());
    EXPECT_EQ(listed.Renamed, built.Renamed);
    // Read as xorriso reads it: a later entry on the path of an earlier one,
    // or inside it, merges into what is there.
    std::vector<std::string> names;
    Tree image;
    std::istringstream list(Read(root_ / "lists" / "Sortiva.1.list"));
    for (std::string line; std::getline(list, line);) {
        const auto [name, path] = GraftLine(line);
        for (const std::string& earlier : names)
            EXPECT_FALSE(name == earlier || name.starts_with(earlier + "/") ||
                         earlier.starts_with(name + "/"))
                << name << " meets " << earlier << ": xorriso would merge them";
        names.push_back(name);
        if (fs::is_directory(path))
            for (const auto& [below, content] : FilesBelow(path))
                image[name + "/" + below] = content;
        else
            image[name] = Read(path);
    }
    EXPECT_EQ(image, c.Expect) << "listed";
}

TEST_P(GraftListPlaces, XorrisoLosesNoFile)
{
    const fs::path log = root_ / "xorriso.log";
    ASSERT_EQ(RunTool({"xorriso", "-version"}, log), 0)
        << "xorriso is missing: scripts/setup installs it";
    const ListReport listed = WriteList(Items(GetParam()));
    ASSERT_TRUE(listed.Problems.empty());
    ASSERT_EQ(listed.Written.size(), 1u);
    const fs::path image = root_ / "group.iso";
    const fs::path out = root_ / "image";
    ASSERT_EQ(ExtractGraftList(listed.Written[0], image, out, log), 0) << ReadAll(log);
    EXPECT_EQ(FilesBelow(out), GetParam().Expect);
}

INSTANTIATE_TEST_SUITE_P(, GraftListPlaces, ::testing::ValuesIn(PlaceCases),
                         [](const auto& info) { return std::string(info.param.Name); });

// An item a build refuses takes no place there, so none in an image:
// the list says why, as the build does, and writes nothing.
TEST_F(GraftListFixture, WhatABuildRefusesIsNoListsEntry)
{
    Src("ok", "ok");
    Src("dir/x", "x");
    Src("file", "file");
    fs::create_directory_symlink(root_ / "src/dir", root_ / "src/link");
    const std::string src = (root_ / "src").string();
    FileItem outside = Item(src + "/a/Videos/../x", 1);
    Keep(outside, std::string("Videos/../x").size());
    const struct {
        FileItem Refused;
        std::string What;
    } cases[] = {
        {Item(src + "/link/", 1), "ends in '/' but is a link, which is not followed"},
        {Item(src + "/file/", 1), "ends in '/' but is not a folder"},
        {Item(src + "/missing/", 1), std::strerror(ENOENT)},
        {outside, "its path below the group folder, Videos/../x, is not a plain path"},
        {Item("/", 1), "the root folder cannot be built as an item"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(PathOf(c.Refused));
        const ItemTable items{Item(src + "/ok", 1), c.Refused};
        const BuildReport built = BuildGroups(items, Request(2));
        ASSERT_EQ(built.Problems.size(), 1u) << Problems(built);
        EXPECT_EQ(built.Problems[0].Path, PathOf(c.Refused));
        EXPECT_EQ(built.Problems[0].What, c.What);
        const ListReport listed = WriteList(items);
        ASSERT_EQ(listed.Problems.size(), 1u);
        EXPECT_EQ(listed.Problems[0].Path, PathOf(c.Refused));
        EXPECT_EQ(listed.Problems[0].What, c.What);
        EXPECT_TRUE(listed.Written.empty());
        EXPECT_TRUE(fs::is_empty(root_ / "lists"));
    }
}

} // namespace
} // namespace sortiva
