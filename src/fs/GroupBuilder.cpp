#include "GroupBuilder.h"

#include "FileHandle.h"
#include "FileTransfer.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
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

std::string BaseName(const std::string& path)
{
    std::string p = path;
    while (p.size() > 1 && p.back() == '/')
        p.pop_back();
    const auto slash = p.rfind('/');
    return slash == std::string::npos ? p : p.substr(slash + 1);
}

// "readme.txt" -> "readme (2).txt"; ".profile" and "folder" -> "name (2)".
std::string NumberedName(const std::string& name, int k)
{
    const auto dot = name.rfind('.');
    const std::string tag = " (" + std::to_string(k) + ")";
    if (dot == std::string::npos || dot == 0)
        return name + tag;
    return name.substr(0, dot) + tag + name.substr(dot);
}

std::string Canonical(const std::string& path)
{
    char* real = realpath(path.c_str(), nullptr);
    if (!real)
        return {};
    std::string result(real);
    free(real);
    return result;
}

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

const char* const RootRefused = "the root folder cannot be built as an item";
const char* const CancelledText = "not built: the build was cancelled";

// An item as it is built.
struct Member {
    const TFileItem* Item = nullptr;
    ItemIndex Group = 0;
    std::string Source;  // its path, "." and ".." resolved: the last component is a name
    std::string Name;    // its name in the group folder
    std::string Key;     // where it is: its folder resolved, and its name
    std::string Refused; // why it is not built
    bool Done = false;
};

// "A/sub/.." names the folder A: built as A, never as ".." (which would put
// its content beside the group folder). A trailing "/" names the folder a
// link points to, built under the link's name, as cp -r does.
// folders: resolved folders by their path as given, since items tend to
// share them and realpath reads every link on the way.
Member Resolve(const TFileItem& item, ItemIndex group,
               std::unordered_map<std::string, std::string>& folders)
{
    Member m;
    m.Item = &item;
    m.Group = group;
    std::string path = item.Path;
    if (path.empty()) {
        m.Refused = "an empty path names nothing to build";
        return m;
    }
    bool slash = false;
    while (path.size() > 1 && path.back() == '/') {
        path.pop_back();
        slash = true;
    }
    if (path == "/") {
        m.Refused = RootRefused;
        return m;
    }
    const std::string last = BaseName(path);
    if (slash || last == "." || last == "..") {
        const std::string real = Canonical(path);
        if (real.empty()) {
            m.Refused = std::strerror(errno);
            return m;
        }
        if (real == "/") {
            m.Refused = RootRefused;
            return m;
        }
        m.Source = real;
        m.Name = last == "." || last == ".." ? BaseName(real) : last;
    } else {
        m.Source = path;
        m.Name = last;
    }
    const std::string parent = ParentOf(m.Source);
    auto known = folders.find(parent);
    if (known == folders.end())
        known = folders.emplace(parent, Canonical(parent)).first;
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

    void Run(const ItemTable& items)
    {
        std::vector<std::vector<Member>> groups(request_.NodeCount);
        std::unordered_map<std::string, std::string> folders;
        for (const TFileItem& item : items) {
            if (item.Removed || item.Group == 0 || item.Group >= request_.NodeCount ||
                item.Group == request_.NotGroupedNumber)
                continue;
            groups[item.Group].push_back(Resolve(item, item.Group, folders));
            total_ += item.Size;
        }
        for (std::vector<Member>& members : groups)
            Name(members);
        targetFolder_ = FileHandle(open(target_.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
        targetError_ = errno;
        if (request_.Move)
            MoveNestedFirst(groups);
        for (ItemIndex n = 1; n < request_.NodeCount; ++n) {
            if (n == request_.NotGroupedNumber)
                continue;
            group_ = n;
            if (report_.Cancelled) {
                for (Member& m : groups[n])
                    if (!m.Done)
                        Problem(m.Item->Path, CancelledText);
                continue;
            }
            BuildGroup(n, groups[n]);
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
    void Problem(const std::string& path, const std::string& what)
    {
        report_.Problems.push_back({group_, path, what});
    }

    // Two items of one group with the same name are both kept.
    void Name(std::vector<Member>& members)
    {
        std::set<std::string> taken;
        for (Member& m : members) {
            if (!m.Refused.empty())
                continue;
            const std::string own = m.Name;
            for (int k = 2; taken.count(m.Name); ++k)
                m.Name = NumberedName(own, k);
            if (m.Name != own)
                report_.Renamed.emplace_back(m.Item->Path, m.Name);
            taken.insert(m.Name);
        }
    }

    FileHandle OpenGroupFolder(ItemIndex n, std::string& why) const
    {
        if (!targetFolder_) {
            why = "the target folder cannot be opened: " + std::string(std::strerror(targetError_));
            return {};
        }
        const std::string name = "Sortiva." + std::to_string(n);
        if (mkdirat(targetFolder_.Get(), name.c_str(), 0777) != 0 && errno != EEXIST) {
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
                    Problem(m.Item->Path, "not built: its group folder could not be made");
            return;
        }
        report_.Folders.push_back(path);
        FileTransfer transfer(folder.Get(), path, calls_, this);
        const std::string real = Canonical(path);
        for (Member& m : members)
            BuildMember(m, folder.Get(), real, transfer);
        transfer.Finish();
        TakeProblems(transfer);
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
                if (!m.Refused.empty() || m.Key.empty())
                    continue;
                const auto [first, fresh] = byKey.emplace(m.Key, &m);
                if (fresh)
                    listed.push_back(&m);
                else
                    m.Refused = "not built: it is listed twice, and moves as " +
                                first->second->Item->Path + " to group " +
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
            BuildMember(*m, folder.Get(), Canonical(path), transfer);
            transfer.Finish();
            TakeProblems(transfer);
        }
    }

    void BuildMember(Member& m, int folder, const std::string& realFolder, FileTransfer& transfer)
    {
        if (m.Done)
            return;
        m.Done = true;
        if (report_.Cancelled) {
            Problem(m.Item->Path, CancelledText);
            return;
        }
        copiedBefore_ = transfer.Copied();
        if (!m.Refused.empty()) {
            Problem(m.Item->Path, m.Refused);
            return;
        }
        struct stat source;
        if (lstat(m.Source.c_str(), &source) != 0) {
            Problem(m.Item->Path, std::strerror(errno));
            return;
        }
        if (S_ISDIR(source.st_mode) && Inside(realFolder, m.Key)) {
            Problem(m.Item->Path, "the group folder lies inside it: it cannot go into itself");
            return;
        }
        struct stat existing;
        if (fstatat(folder, m.Name.c_str(), &existing, AT_SYMLINK_NOFOLLOW) == 0 &&
            existing.st_dev == source.st_dev && existing.st_ino == source.st_ino) {
            Problem(m.Item->Path, "is already in its group folder");
            return;
        }
        const bool built =
            request_.Move ? transfer.Move(m.Source, m.Name) : transfer.Copy(m.Source, m.Name);
        TakeProblems(transfer);
        if (!built && transfer.Cancelled())
            Problem(m.Item->Path, CancelledText);
        done_ += m.Item->Size;
    }

    void TakeProblems(FileTransfer& transfer)
    {
        for (TransferProblem& p : transfer.TakeProblems())
            Problem(p.Path, p.What);
    }

    const BuildRequest& request_;
    BuildReport& report_;
    BuildProgress* progress_;
    FileCalls& calls_;
    std::string target_;
    FileHandle targetFolder_;
    int targetError_ = 0;
    ItemIndex group_ = 0;
    ByteCount total_ = 0;
    ByteCount done_ = 0;
    ByteCount copiedBefore_ = 0;
};

} // namespace

BuildReport BuildGroups(const ItemTable& items, const BuildRequest& request,
                        BuildProgress* progress, FileCalls* calls)
{
    BuildReport report;
    FileCalls system;
    Builder builder(request, report, progress, calls ? *calls : system);
    builder.Run(items);
    return report;
}

} // namespace sortiva
