#include "GroupBuilder.h"

#include "FileHandle.h"
#include "FileTransfer.h"
#include "ItemNames.h"
#include "ItemPlace.h"
#include "PathLookup.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <map>
#include <memory>
#include <set>
#include <sys/stat.h>
#include <unistd.h>
#include <unordered_map>

namespace sortiva {

bool FolderExists(const std::string& path)
{
    struct stat st;
    return !path.empty() && stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

std::string WithoutTrailingSeparator(const std::string& target)
{
    if (target.size() > 1 && target.back() == '/')
        return target.substr(0, target.size() - 1);
    return target;
}

std::string GroupFolder(const std::string& target, ItemIndex number)
{
    const std::string base = target == "/" ? std::string() : target;
    return base + "/Sortiva." + std::to_string(number);
}

namespace {

bool Inside(const std::string& inner, const std::string& outer)
{
    return !outer.empty() && (inner == outer || (inner.size() > outer.size() &&
                                                 inner.compare(0, outer.size(), outer) == 0 &&
                                                 (outer == "/" || inner[outer.size()] == '/')));
}

std::string ParentOf(const std::string& path)
{
    const auto slash = path.rfind('/');
    return slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
}

const char* const CancelledText = "not built: the build was cancelled";

// An item as it is built: where it lands (ItemPlace), and where it is.
struct Member : ItemPlace {
    ItemIndex Group = 0;
    std::string Key; // where it is: its folder resolved, and its name
    bool Done = false;
};

// folders: resolved folders by their path as given, since items tend to
// share them and realpath reads every link on the way.
Member Resolve(const FileItem& item, const ItemPaths& paths, ItemIndex group,
               std::unordered_map<std::string, std::string>& folders)
{
    Member m;
    static_cast<ItemPlace&>(m) = PlaceOf(item, paths);
    m.Group = group;
    if (!m.Refused.empty())
        return m;
    const std::string parent = ParentOf(m.Source);
    auto known = folders.find(parent);
    if (known == folders.end())
        known = folders.emplace(parent, RealPath(parent)).first;
    const std::string& folder = known->second;
    if (!folder.empty())
        m.Key = (folder == "/" ? "" : folder) + "/" + BaseName(m.Source);
    return m;
}

class Builder : public TransferProgress {
public:
    Builder(const BuildRequest& request, BuildReport& report, BuildProgress* progress,
            FileCalls& calls)
        : request_(request), report_(report), progress_(progress), calls_(calls),
          target_(WithoutTrailingSeparator(request.Target))
    {
    }

    void Run(const ItemTable& items, const ItemPaths& paths)
    {
        std::vector<std::vector<Member>> groups(request_.NodeCount);
        // Items that are not built ("Not grouped", in no group, removed):
        // one lying in a group folder is kept from harm all the same.
        std::vector<Member> others;
        std::unordered_map<std::string, std::string> folders;
        // Every item is resolved even after a cancel: each is reported.
        (void)Preparing(BuildStep::CheckingItems, 0, 0);
        for (const FileItem& item : items) {
            if (item.Removed || item.Group == 0 || item.Group >= request_.NodeCount ||
                item.Group == request_.NotGroupedNumber) {
                others.push_back(Resolve(item, paths, item.Group, folders));
                continue;
            }
            groups[item.Group].push_back(Resolve(item, paths, item.Group, folders));
            total_ += item.Size;
        }
        (void)Preparing(BuildStep::OpeningTarget, 0, 0);
        targetFolder_ = FileHandle(open(target_.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
        targetError_ = errno;
        std::vector<char> folds(groups.size(), 0);
        std::size_t count = 0, done = 0;
        for (ItemIndex n = 1; n < request_.NodeCount; ++n)
            count += n != request_.NotGroupedNumber;
        for (ItemIndex n = 1; n < request_.NodeCount; ++n)
            if (n != request_.NotGroupedNumber && Preparing(BuildStep::GroupFolders, done++, count))
                folds[n] = Prepare(n);
        // Names in group folders that hold refused items: no other item
        // may take them.
        std::vector<std::vector<std::string>> kept(groups.size());
        RefuseInsideGroupFolders(groups, others, folds, kept);
        // Names compared as the group folder's file system compares them.
        for (ItemIndex n = 1; n < groups.size(); ++n) {
            std::vector<ItemPlace*> places;
            places.reserve(groups[n].size());
            for (Member& m : groups[n])
                places.push_back(&m);
            PlaceGroup(places, folds[n] != 0 ? NameMatch::Folded : NameMatch::Exact, kept[n],
                       report_.Renamed);
        }
        if (request_.Move)
            MoveNestedFirst(groups);
        for (ItemIndex n = 1; n < request_.NodeCount; ++n) {
            if (n == request_.NotGroupedNumber)
                continue;
            group_ = n;
            if (report_.Cancelled) {
                for (Member& m : groups[n])
                    if (!m.Done)
                        Problem(m.Path, CancelledText);
                continue;
            }
            BuildGroup(n, groups[n]);
        }
        // A cancelled build takes back the group folders it made and left
        // empty; rmdir leaves any that hold something.
        if (report_.Cancelled && targetFolder_)
            for (const ItemIndex n : made_)
                (void)unlinkat(targetFolder_.Get(), ("Sortiva." + std::to_string(n)).c_str(),
                               AT_REMOVEDIR);
        if (!lost_.empty()) {
            std::string kinds;
            for (const std::string& kind : lost_)
                kinds += (kinds.empty() ? "" : ", ") + kind;
            report_.Notes.push_back("the file system of " + target_ +
                                    " could not hold all the items' " + kinds +
                                    ": the data was built without them");
        }
    }

    bool Continue(const std::string& path, ByteCount copied) override
    {
        if (!report_.Cancelled && progress_ &&
            !progress_->Continue(group_, path, done_ + (copied - copiedBefore_), total_))
            report_.Cancelled = true;
        return !report_.Cancelled;
    }

private:
    bool Preparing(BuildStep step, std::size_t done, std::size_t count)
    {
        if (!report_.Cancelled && progress_ && !progress_->Preparing(step, done, count))
            report_.Cancelled = true;
        return !report_.Cancelled;
    }

    void Problem(std::string_view path, const std::string& what)
    {
        report_.Problems.push_back({group_, std::string(path), what});
    }

    // Before anything is built into group folder n: removes what an
    // interrupted build left there, and finds whether its file system
    // ignores case.
    bool Prepare(ItemIndex n)
    {
        std::string why;
        const FileHandle folder = OpenGroupFolder(n, why);
        if (!folder)
            return false; // reported when the group is built
        group_ = n;
        const std::string path = GroupFolder(target_, n);
        FileTransfer transfer(folder.Get(), path, calls_, nullptr);
        NoteLeftovers(transfer.RemoveLeftovers(), path);
        TakeProblems(transfer);
        const bool fold = transfer.FoldsCase();
        transfer.Finish();
        (void)transfer.TakeProblems(); // said again when the group is built
        return fold;
    }

    void NoteLeftovers(const FileTransfer::Leftovers& left, const std::string& path)
    {
        for (const std::string& removed : left.Folders)
            report_.Notes.push_back("removed " + removed + ", left by an interrupted build");
        if (!left.Folders.empty())
            report_.Notes.push_back("the interrupted build had left " + std::to_string(left.Files) +
                                    " files (" + std::to_string(left.Bytes) + " bytes) in " + path);
    }

    // An item inside a group folder of this build could be overwritten or
    // moved by another item before its turn: refused before anything is
    // written, and its name there kept from every other item. An item that
    // is not built (others) keeps its name there too. An item that is a
    // group folder itself keeps every name in it. The group folders are all
    // in the target, by name.
    void RefuseInsideGroupFolders(std::vector<std::vector<Member>>& groups,
                                  std::vector<Member>& others, const std::vector<char>& folds,
                                  std::vector<std::vector<std::string>>& kept) const
    {
        const std::string target = RealPath(target_);
        if (target.empty())
            return;
        const std::string prefix = target == "/" ? "/" : target + "/";
        const auto protect = [&](Member& m, bool built) {
            if (!m.Refused.empty() || m.Key.compare(0, prefix.size(), prefix) != 0)
                return;
            const std::string first =
                m.Key.substr(prefix.size(), m.Key.find('/', prefix.size()) - prefix.size());
            const std::string folded = FoldedName(first);
            static const std::string group = FoldedName("Sortiva.");
            if (folded.rfind(group, 0) != 0 || folded.size() == 8 ||
                folded.find_first_not_of("0123456789", 8) != std::string::npos ||
                folded[8] == '0' || folded.size() > 18)
                return;
            const unsigned long long n = std::stoull(folded.substr(8));
            if (n == 0 || n >= groups.size() || n == request_.NotGroupedNumber ||
                (first.compare(0, 8, "Sortiva.") != 0 && folds[n] == 0))
                return;
            const auto start = prefix.size() + first.size() + 1;
            if (start < m.Key.size()) {
                kept[n].push_back(m.Key.substr(start, m.Key.find('/', start) - start));
            } else if (targetFolder_) {
                const FileHandle folder(openat(targetFolder_.Get(), first.c_str(),
                                               O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
                std::vector<std::string> names;
                if (folder && FolderNames(folder.Get(), names))
                    kept[n].insert(kept[n].end(), names.begin(), names.end());
            }
            if (built)
                m.Refused = "lies in the group folder " +
                            GroupFolder(target_, static_cast<ItemIndex>(n)) +
                            " of this build, where other items could replace or move it before "
                            "its turn: not built; take it out of the target first";
        };
        for (std::vector<Member>& members : groups)
            for (Member& m : members)
                protect(m, true);
        for (Member& m : others)
            protect(m, false);
    }

    FileHandle OpenGroupFolder(ItemIndex n, std::string& why) const
    {
        if (!targetFolder_) {
            why = "the target folder cannot be opened: " + std::string(std::strerror(targetError_));
            return {};
        }
        const std::string name = "Sortiva." + std::to_string(n);
        if (mkdirat(targetFolder_.Get(), name.c_str(), 0777) == 0) {
            made_.insert(n);
        } else if (errno != EEXIST) {
            why = std::strerror(errno);
            return {};
        }
        FileHandle folder(openat(targetFolder_.Get(), name.c_str(),
                                 O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
        if (!folder) {
            const int error = errno;
            struct stat st;
            if (fstatat(targetFolder_.Get(), name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 &&
                !S_ISDIR(st.st_mode))
                why = S_ISLNK(st.st_mode) ? "is a link, and nothing is built through a link"
                                          : "is not a folder";
            else
                why = std::strerror(error);
        }
        return folder;
    }

    void BuildGroup(ItemIndex n, std::vector<Member>& members)
    {
        const std::string path = GroupFolder(target_, n);
        std::string why;
        const FileHandle folder = OpenGroupFolder(n, why);
        if (!folder) {
            Problem(path, why);
            for (Member& m : members)
                if (!m.Done)
                    Problem(m.Path, "not built: its group folder could not be made");
            return;
        }
        report_.Folders.push_back(path);
        // One transfer for the whole group folder, pieces' folders too: one
        // staging folder, in the group folder, hard links kept across them,
        // and one flush before sources of moves across file systems go.
        FileTransfer transfer(folder.Get(), path, calls_, this);
        AvoidTarget(transfer);
        const std::string real = RealPath(path);
        Inner inner;
        for (Member& m : members) {
            if (m.Within.empty()) {
                BuildMember(m, {folder.Get(), path}, real, transfer);
                continue;
            }
            Place* place = InnerPlace(m, folder.Get(), path, inner, transfer);
            if (!place) {
                m.Done = true;
                continue;
            }
            BuildMember(m, {place->Folder.Get(), path + "/" + m.Within}, real, transfer);
        }
        // Made folders take their sources' attributes once nothing more is
        // written into them, the deepest first: times would move otherwise,
        // and a read-only one would take no more entries.
        for (auto at = inner.rbegin(); at != inner.rend(); ++at)
            if (!at->second.Source.empty())
                transfer.KeepFolderAttributes(at->second.Source, at->second.Folder.Get(),
                                              at->second.Was);
        transfer.Finish();
        TakeProblems(transfer);
    }

    // A folder on the way to pieces in a group folder: open, and when made
    // by this build the folder it stands for, as it was before any piece
    // moved out of it.
    struct Place {
        FileHandle Folder;
        std::string Source;
        struct stat Was {};
    };
    // By path below the group folder: a folder sorts before those inside it.
    using Inner = std::map<std::string, Place>;

    // The folder m goes in, each folder on the way opened relative to the
    // one before and made when missing, never through a link; null when it
    // cannot be had (reported). A folder that was there already is cleared
    // of staging folders an interrupted build left in it.
    Place* InnerPlace(const Member& m, int groupFolder, const std::string& groupPath, Inner& inner,
                      FileTransfer& transfer)
    {
        Place* place = nullptr;
        int at = groupFolder;
        const std::string_view path = m.Path;
        const std::size_t base = path.size() - m.Kept;
        for (const std::string& within : PathsOnTheWay(m.Within)) {
            const auto found = inner.find(within);
            if (found != inner.end()) {
                place = &found->second;
                at = place->Folder.Get();
                continue;
            }
            const std::string name = BaseName(within);
            const bool made = mkdirat(at, name.c_str(), 0777) == 0;
            FileHandle folder(
                openat(at, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
            if (!folder) {
                const int error = errno;
                struct stat st;
                const std::string what =
                    fstatat(at, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 && !S_ISDIR(st.st_mode)
                        ? (S_ISLNK(st.st_mode) ? "is a link, and nothing is built through a link"
                                               : "is not a folder")
                        : std::strerror(error);
                Problem(groupPath + "/" + within, what);
                Problem(path, "not built: a folder on its way could not be made");
                return nullptr;
            }
            place = &inner[within];
            place->Folder = std::move(folder);
            if (made) {
                // The folder it stands for: the same depth of the piece's
                // own path (its first folder may be numbered here).
                const std::size_t depth = std::count(within.begin(), within.end(), '/');
                std::size_t end = base;
                for (std::size_t i = 0; i <= depth; ++i)
                    end = path.find('/', end + (i == 0 ? 0 : 1));
                place->Source = std::string(path.substr(0, end));
                if (lstat(place->Source.c_str(), &place->Was) != 0)
                    place->Was = {};
            } else {
                NoteLeftovers(
                    transfer.RemoveLeftovers({place->Folder.Get(), groupPath + "/" + within}),
                    groupPath + "/" + within);
                TakeProblems(transfer);
            }
            at = place->Folder.Get();
        }
        return place;
    }

    // The target and its group folders are never entered from inside an item.
    void AvoidTarget(FileTransfer& transfer)
    {
        struct stat st;
        if (targetFolder_ && fstat(targetFolder_.Get(), &st) == 0)
            transfer.Avoid(st);
    }

    // A folder moved before the items inside it would take them along into
    // its own group folder, and they would be missing at their turn: the
    // innermost go first. The same item listed twice moves once.
    void MoveNestedFirst(std::vector<std::vector<Member>>& groups)
    {
        std::unordered_map<std::string, const Member*> byKey;
        std::vector<Member*> listed;
        for (ItemIndex n = 1; n < groups.size(); ++n) {
            if (n == request_.NotGroupedNumber)
                continue;
            for (Member& m : groups[n]) {
                // Pieces go in their group's turn, into the folders made for them.
                if (!m.Refused.empty() || m.Key.empty() || !m.Within.empty())
                    continue;
                const auto [first, fresh] = byKey.emplace(m.Key, &m);
                if (fresh)
                    listed.push_back(&m);
                else
                    m.Refused = "not built: it is listed twice, and moves as " +
                                std::string(first->second->Path) + " to group " +
                                std::to_string(first->second->Group);
            }
        }
        std::vector<Member*> nested;
        for (Member* m : listed)
            for (auto slash = m->Key.rfind('/'); slash != std::string::npos && slash > 0;
                 slash = m->Key.rfind('/', slash - 1))
                if (byKey.count(m->Key.substr(0, slash))) {
                    nested.push_back(m);
                    break;
                }
        const auto depth = [](const Member* m) {
            return std::count(m->Key.begin(), m->Key.end(), '/');
        };
        std::stable_sort(nested.begin(), nested.end(),
                         [&](const Member* a, const Member* b) { return depth(a) > depth(b); });
        for (Member* m : nested) {
            if (report_.Cancelled)
                return;
            group_ = m->Group;
            std::string why;
            const FileHandle folder = OpenGroupFolder(m->Group, why);
            if (!folder)
                continue; // reported with its group
            const std::string path = GroupFolder(target_, m->Group);
            FileTransfer transfer(folder.Get(), path, calls_, this);
            AvoidTarget(transfer);
            BuildMember(*m, {folder.Get(), path}, RealPath(path), transfer);
            transfer.Finish();
            TakeProblems(transfer);
        }
    }

    void BuildMember(Member& m, const FileTransfer::Into& into, const std::string& realFolder,
                     FileTransfer& transfer)
    {
        if (m.Done)
            return;
        m.Done = true;
        if (report_.Cancelled) {
            Problem(m.Path, CancelledText);
            return;
        }
        copiedBefore_ = transfer.Copied();
        if (!m.Refused.empty()) {
            Problem(m.Path, m.Refused);
            return;
        }
        struct stat source;
        if (lstat(m.Source.c_str(), &source) != 0) {
            Problem(m.Path, std::strerror(errno));
            return;
        }
        if (S_ISDIR(source.st_mode) && Inside(realFolder, m.Key)) {
            Problem(m.Path, "the group folder lies inside it: it cannot go into itself");
            return;
        }
        struct stat existing;
        if (fstatat(into.Folder, m.Name.c_str(), &existing, AT_SYMLINK_NOFOLLOW) == 0 &&
            existing.st_dev == source.st_dev && existing.st_ino == source.st_ino) {
            Problem(m.Path, "is already in its group folder");
            return;
        }
        const std::size_t before = report_.Problems.size();
        const bool built = request_.Move ? transfer.Move(m.Source, m.Name, into)
                                         : transfer.Copy(m.Source, m.Name, into);
        TakeProblems(transfer);
        if (!built && transfer.Cancelled()) {
            Problem(m.Path, CancelledText);
        } else if (!built) {
            // Every item not built is named, not only the folder that failed.
            bool named = false;
            for (std::size_t i = before; i < report_.Problems.size(); ++i)
                named = named || Inside(report_.Problems[i].Path, m.Source) ||
                        report_.Problems[i].Path == m.Path;
            if (!named)
                Problem(m.Path, "not built");
        }
        done_ += m.Item->Size;
    }

    void TakeProblems(FileTransfer& transfer)
    {
        for (TransferProblem& p : transfer.TakeProblems())
            Problem(p.Path, p.What);
        lost_.insert(transfer.Lost().begin(), transfer.Lost().end());
    }

    const BuildRequest& request_;
    BuildReport& report_;
    BuildProgress* progress_;
    FileCalls& calls_;
    std::string target_;
    FileHandle targetFolder_;
    mutable std::set<ItemIndex> made_; // group folders this build made
    int targetError_ = 0;
    ItemIndex group_ = 0;
    ByteCount total_ = 0;
    ByteCount done_ = 0;
    ByteCount copiedBefore_ = 0;
    std::set<std::string> lost_;
};

} // namespace

BuildReport BuildGroups(const ItemTable& items, const ItemPaths& paths, const BuildRequest& request,
                        BuildProgress* progress, FileCalls* calls)
{
    BuildReport report;
    FileCalls system;
    Builder builder(request, report, progress, calls ? *calls : system);
    builder.Run(items, paths);
    return report;
}

} // namespace sortiva
