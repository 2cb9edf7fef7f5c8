/*
 * Composes every list in memory before the folder is opened, so an item that cannot be expressed
 * stops the run while the disk is still untouched. Plain formats take the item paths as they are;
 * a graft list first runs its members through PlaceOf and PlaceGroup. Each text then goes through
 * a temporary file and a rename, relative to one descriptor of the folder. Problems, names and
 * paths gather in one report, which Run moves out at its end, so a Writer serves a single run.
 */
#include "GroupListWriter.h"

#include "ItemPlace.h"

#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <random>
#include <set>
#include <sys/stat.h>
#include <unistd.h>

namespace sortiva {

std::string GroupListName(ItemIndex group)
{
    return "Sortiva." + std::to_string(group) + ".list";
}

namespace {

// xorriso keeps this much of a name in an image's Rock Ridge tree, as most
// file systems do; a longer one is cut short and marked with a checksum.
constexpr std::size_t LongestName = 255;

std::string Joined(const std::string& folder, const std::string& name)
{
    // The joined path serves the report only; the files themselves are opened by name relative to
    // the folder's descriptor.
    return folder.empty() || folder.back() == '/' ? folder + name : folder + "/" + name;
}

// Accepts just the names GroupListName can produce, so "Sortiva.07.list" is refused. group is set
// only when the result is true.
bool IsListName(const char* name, ItemIndex& group)
{
    constexpr std::string_view prefix = "Sortiva.", suffix = ".list";
    const std::string_view text(name);
    // Equal length is refused too: "Sortiva..list" has no digits. The length test also keeps out
    // "Sortiva.list", where prefix and suffix both match by sharing one dot.
    if (text.size() <= prefix.size() + suffix.size() || !text.starts_with(prefix) ||
        !text.ends_with(suffix))
        return false;
    const std::string_view digits =
        text.substr(prefix.size(), text.size() - prefix.size() - suffix.size());
    unsigned long long value = 0;
    for (const char c : digits) {
        // The bound is tested before the next digit is added, so value stays far below 64-bit
        // overflow. The last digit is therefore checked after the loop: 4294967296 passes here as
        // 429496729 and is refused there.
        if (c < '0' || c > '9' || value > 0xffffffffULL)
            return false;
        value = value * 10 + static_cast<unsigned>(c - '0');
    }
    if (value > 0xffffffffULL || (digits.size() > 1 && digits[0] == '0'))
        return false;
    group = static_cast<ItemIndex>(value);
    return true;
}

// Keeps references to the caller's table, paths and request, so it must not outlive the call that
// made it.
class Writer {
public:
    Writer(const ItemTable& items, const ItemPaths& paths, const ListRequest& request)
        : items_(items), paths_(paths), request_(request)
    {
    }

    ListReport Run()
    {
        std::vector<ItemIndex> groups;
        // Node 0 is the root and gets no list, which is why a NotGroupedNumber of 0 excludes
        // nothing.
        for (std::size_t g = 1; g < request_.NodeCount; ++g)
            if (g != request_.NotGroupedNumber)
                groups.push_back(static_cast<ItemIndex>(g));

        // Members in table order, gathered in one pass over the table.
        std::vector<std::vector<const FileItem*>> members(request_.NodeCount);
        // The bound on Group protects the index below. Members of the "not grouped" node are
        // gathered as well but never read, since groups lacks its number.
        for (const FileItem& item : items_)
            if (!item.Removed && item.Group != 0 && item.Group < members.size())
                members[item.Group].push_back(&item);
        std::vector<std::string> contents(groups.size());
        for (std::size_t k = 0; k < groups.size(); ++k)
            contents[k] = Contents(groups[k], members[groups[k]]);
        // With no list written, the new names stand nowhere, so they are dropped and only the
        // problems are returned.
        if (!report_.Problems.empty()) {
            report_.Renamed.clear();
            return std::move(report_);
        }

        const int dir = open(request_.Folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (dir < 0) {
            Problem(0, request_.Folder, std::strerror(errno));
            return std::move(report_);
        }
        for (std::size_t k = 0; k < groups.size(); ++k)
            Write(dir, groups[k], contents[k]);
        // A rename lasts through a crash only once the folder itself is flushed. If that fails,
        // the lists stay in Written, since they are in place, and the folder is reported beside
        // them.
        if (!report_.Written.empty() && fsync(dir) != 0)
            Problem(0, request_.Folder,
                    std::string("renames not flushed: ") + std::strerror(errno));
        FindStale(dir, groups);
        close(dir);
        return std::move(report_);
    }

private:
    void Problem(ItemIndex group, std::string path, std::string what)
    {
        report_.Problems.push_back({group, std::move(path), std::move(what)});
    }

    std::string Contents(ItemIndex group, const std::vector<const FileItem*>& members)
    {
        std::string text;
        if (request_.Format != ListFormat::Graft) {
            std::string scratch;
            for (const FileItem* item : members) {
                const std::string_view path = paths_.Path(item->Id, scratch);
                const std::string why = ListEntryProblem(request_.Format, {}, path);
                if (!why.empty())
                    Problem(group, std::string(path), why);
                else
                    text += ListEntry(request_.Format, {}, path);
            }
            return text;
        }
        // Each item where a build puts it, names compared byte for byte:
        // xorriso merges an entry into one at exactly the same path (a file
        // replaces a file, folders merge), and keeps all other names apart,
        // case too, as a file system that tells case apart does.
        std::vector<ItemPlace> places;
        // The reserve is required, not just faster: placing holds pointers into places, and a
        // reallocation would leave them dangling.
        places.reserve(members.size());
        std::vector<ItemPlace*> placing;
        placing.reserve(members.size());
        for (const FileItem* item : members)
            placing.push_back(&places.emplace_back(PlaceOf(*item, paths_)));
        // No names are held back, as the image has nothing in it beforehand. Renamed collects the
        // entries of group after group.
        PlaceGroup(placing, NameMatch::Exact, {}, report_.Renamed);
        for (const ItemPlace& place : places) {
            const std::string_view path = place.Path;
            const std::string name = PathBelowGroup(place);
            // The first reason found wins. A refusal comes first because the name of a refused
            // place means nothing.
            std::string why = place.Refused;
            if (why.empty())
                why = ListEntryProblem(request_.Format, name, path);
            if (why.empty())
                why = TooLong(name);
            if (!why.empty()) {
                Problem(group, std::string(path), why);
                continue;
            }
            text += ListEntry(request_.Format, name, path);
        }
        return text;
    }

    // Why xorriso would put name elsewhere than a build does, or nothing.
    static std::string TooLong(const std::string& name)
    {
        // Each component counts by itself, in bytes: "a/b/c" is tested as "a", "b" and "c", so a
        // long folder on the way is caught as well as a long last name.
        for (const std::string& way : PathsOnTheWay(name)) {
            const std::string part = way.substr(way.rfind('/') + 1);
            if (part.size() > LongestName)
                return "would stand in the image under a name of " + std::to_string(part.size()) +
                       " bytes ('" + part + "'); xorriso keeps " + std::to_string(LongestName) +
                       " and changes the rest";
        }
        return {};
    }

    std::string TemporaryName(ItemIndex group)
    {
        static constexpr char hex[] = "0123456789abcdef";
        // The leading dot keeps a half-written list out of a "Sortiva.*.list" pattern and out of
        // IsListName.
        std::string name = ".";
        name += GroupListName(group);
        name += '.';
        for (int i = 0; i < 12; ++i)
            name += hex[random_() % 16];
        return name;
    }

    void Write(int dir, ItemIndex group, const std::string& text)
    {
        const std::string final = GroupListName(group);
        const std::string finalPath = Joined(request_.Folder, final);
        std::string temporary;
        int fd = -1;
        // Only a name already in use is worth another try; other errors would meet the next name
        // too. The exclusive create decides whether a name is free, so the random digits need not
        // be unique.
        for (int attempt = 0; attempt < 100 && fd < 0; ++attempt) {
            temporary = TemporaryName(group);
            fd = openat(dir, temporary.c_str(),
                        O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
            if (fd < 0 && errno != EEXIST)
                break;
        }
        if (fd < 0) {
            Problem(group, finalPath, std::string("cannot create it: ") + std::strerror(errno));
            return;
        }
        // The error comes in as a value because close and unlinkat may overwrite errno before the
        // message is made.
        const auto fail = [&](const char* step, int error) {
            close(fd);
            unlinkat(dir, temporary.c_str(), 0);
            Problem(group, finalPath, std::string(step) + std::strerror(error));
        };
        std::size_t done = 0;
        // An empty text skips the loop and leaves an empty list. A short write goes on from done,
        // and a write of 0 bytes counts as an I/O error, so the loop cannot spin.
        while (done < text.size()) {
            const ssize_t n = write(fd, text.data() + done, text.size() - done);
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0)
                return fail("cannot write it: ", n < 0 ? errno : EIO);
            done += static_cast<std::size_t>(n);
        }
        // The data must be on disk before the rename; otherwise a crash could leave the final name
        // on an incomplete list.
        if (fsync(fd) != 0)
            return fail("cannot flush it: ", errno);
        // Does not go through fail, which would close the descriptor a second time.
        if (close(fd) != 0) {
            const int error = errno;
            unlinkat(dir, temporary.c_str(), 0);
            Problem(group, finalPath, std::string("cannot close it: ") + std::strerror(error));
            return;
        }
        // A link of that name is replaced, not followed; a folder of that
        // name makes the rename fail.
        if (renameat(dir, temporary.c_str(), dir, final.c_str()) != 0) {
            const int error = errno;
            unlinkat(dir, temporary.c_str(), 0);
            Problem(group, finalPath,
                    std::string("cannot put it in place: ") + std::strerror(error));
            return;
        }
        report_.Written.push_back(finalPath);
    }

    void FindStale(int dir, const std::vector<ItemIndex>& groups)
    {
        // Opens the folder anew because closedir closes the descriptor it was given, while dir
        // still belongs to Run. If the listing fails, only the warning is lost, so nothing is
        // reported.
        const int fd = openat(dir, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        DIR* listing = fd >= 0 ? fdopendir(fd) : nullptr;
        if (!listing) {
            if (fd >= 0)
                close(fd);
            return;
        }
        const std::set<ItemIndex> ours(groups.begin(), groups.end());
        while (const dirent* entry = readdir(listing)) {
            ItemIndex group = 0;
            // With 4 nodes and NotGroupedNumber 3, ours is {1, 2}, so a Sortiva.3.list is stale. A
            // list of ours that could not be written this time is not.
            if (IsListName(entry->d_name, group) && !ours.count(group))
                report_.Stale.push_back(Joined(request_.Folder, entry->d_name));
        }
        closedir(listing);
    }

    const ItemTable& items_;
    const ItemPaths& paths_;
    const ListRequest& request_;
    ListReport report_;
    std::minstd_rand random_{std::random_device{}()};
};

} // namespace

ListReport WriteGroupLists(const ItemTable& items, const ItemPaths& paths,
                           const ListRequest& request)
{
    return Writer(items, paths, request).Run();
}

} // namespace sortiva
