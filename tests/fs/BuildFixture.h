#pragma once

#include "FaultyFileCalls.h"
#include "GroupBuilder.h"
#include "GroupListWriter.h"
#include "PathList.h"
#include "TempFolder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <vector>

namespace sortiva::testing {

// How a build table's row runs: a copy, a move within one file system, or a
// move across two: MoveAcross has renames out of the sources fail as they
// do between file systems (put in by the test, so it runs anywhere),
// MoveFromShm takes the sources from /dev/shm, a file system of its own.
enum class Mode { Copy, Move, MoveAcross, MoveFromShm };

inline const char* ModeName(Mode mode)
{
    switch (mode) {
    case Mode::Copy: return "Copy";
    case Mode::Move: return "Move";
    case Mode::MoveAcross: return "MoveAcross";
    case Mode::MoveFromShm: return "MoveFromShm";
    }
    return "";
}

namespace fs = std::filesystem;

// A temporary folder with a source folder "src" and a target "out", and
// what a build test needs around them.
class BuildFixture : public ::testing::Test {
public:
    static std::string Write(const fs::path& path, const std::string& content)
    {
        fs::create_directories(path.parent_path());
        std::ofstream(path, std::ios::binary) << content;
        return path.string();
    }
    static std::string Read(const fs::path& path)
    {
        std::ifstream in(path, std::ios::binary);
        std::stringstream all;
        all << in.rdbuf();
        return all.str();
    }

    // Entries named like a build's temporary ones, anywhere beneath folder.
    static std::vector<std::string> Temporaries(const fs::path& folder)
    {
        std::vector<std::string> found;
        std::error_code ignored;
        for (auto it = fs::recursive_directory_iterator(folder, ignored);
             it != fs::recursive_directory_iterator(); it.increment(ignored))
            if (it->path().filename().string().rfind(".sortiva-", 0) == 0)
                found.push_back(it->path().string());
        return found;
    }

    static std::string Problems(const BuildReport& report)
    {
        std::string all;
        for (const BuildProblem& p : report.Problems)
            all += "group " + std::to_string(p.Group) + ": " + p.Path + ": " + p.What + "\n";
        return all;
    }

protected:
    void SetUp() override
    {
        fs::create_directories(root_ / "src");
        fs::create_directories(root_ / "out");
    }
    void TearDown() override
    {
        if (!shm_.empty()) {
            std::error_code ignored;
            fs::remove_all(shm_, ignored);
        }
    }

    // Where a row's sources go: "src" in the test's folder, or a folder of
    // the test's own on /dev/shm for MoveFromShm; empty when /dev/shm is no
    // file system of its own here (the row is then skipped).
    fs::path Sources(Mode mode)
    {
        if (mode != Mode::MoveFromShm)
            return root_ / "src";
        if (shm_.empty()) {
            struct stat shm, here;
            if (stat("/dev/shm", &shm) != 0 || stat(root_.c_str(), &here) != 0 ||
                shm.st_dev == here.st_dev)
                return {};
            shm_ = fs::path("/dev/shm") / root_.filename();
            fs::remove_all(shm_);
            fs::create_directories(shm_ / "src");
        }
        return shm_ / "src";
    }

    std::string Src(const std::string& name, const std::string& content = "data")
    {
        return Write(root_ / "src" / name, content);
    }
    // A table entry for `path`, which paths_ keeps.
    FileItem Item(const std::string& path, ItemIndex group, bool removed = false)
    {
        FileItem item;
        item.Id = paths_.Add(path);
        std::error_code ignored;
        item.Size = fs::is_regular_file(path, ignored) ? fs::file_size(path, ignored) : 0;
        item.Group = group;
        item.Removed = removed;
        return item;
    }
    [[nodiscard]] std::string PathOf(const FileItem& item) const
    {
        return std::string(paths_.Path(item.Id));
    }
    // The item becomes a piece that keeps the last `kept` bytes of its path.
    void Keep(const FileItem& item, std::size_t kept)
    {
        paths_[item.Id].Kept = static_cast<std::uint32_t>(kept);
    }
    // The build and the lists of the items Item made.
    BuildReport BuildGroups(const ItemTable& items, const BuildRequest& request,
                            BuildProgress* progress = nullptr, FileCalls* calls = nullptr)
    {
        return sortiva::BuildGroups(items, paths_, request, progress, calls);
    }
    ListReport WriteGroupLists(const ItemTable& items, const ListRequest& request)
    {
        return sortiva::WriteGroupLists(items, paths_, request);
    }

    BuildRequest Request(std::size_t nodes, ItemIndex notGrouped = 0, bool move = false,
                         std::string target = {})
    {
        BuildRequest r;
        r.Target = target.empty() ? (root_ / "out").string() : target;
        r.Move = move;
        r.NodeCount = nodes;
        r.NotGroupedNumber = notGrouped;
        return r;
    }
    // A build as a row of `mode` runs it, into two groups: for MoveAcross,
    // renames out of `sources` fail as they do between file systems.
    BuildReport BuildAs(Mode mode, const ItemTable& items, const fs::path& sources,
                        BuildProgress* progress = nullptr)
    {
        FaultyFileCalls calls;
        if (mode == Mode::MoveAcross)
            calls.Across = sources.string();
        return BuildGroups(items, Request(2, 0, mode != Mode::Copy), progress, &calls);
    }
    fs::path Out(const std::string& relative) const { return root_ / "out" / relative; }

    // What is at path, not following a link: "<none>", "<folder>",
    // "-> target" for a link, or a file's content.
    static std::string At(const fs::path& path)
    {
        struct stat st;
        if (lstat(path.c_str(), &st) != 0)
            return "<none>";
        if (S_ISDIR(st.st_mode))
            return "<folder>";
        if (S_ISLNK(st.st_mode))
            return "-> " + fs::read_symlink(path).string();
        return Read(path);
    }

    TempFolder folder_{"build"};
    const fs::path& root_ = folder_.Path();
    fs::path shm_;
    PathList paths_; // the paths of the items Item made
};

} // namespace sortiva::testing
