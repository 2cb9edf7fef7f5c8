#include "FileTransfer.h"

#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <optional>
#include <unistd.h>

namespace sortiva {

namespace {

// The kernel copies this much between two looks at a cancel; the plain
// fallback reads and writes this much at a time.
constexpr std::size_t CopyChunk = std::size_t(32) << 20;
constexpr std::size_t BufferSize = std::size_t(1) << 20;

FileHandle OpenFolderAt(int parent, const std::string& name)
{
    return FileHandle(
        openat(parent, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
}

std::string Join(const std::string& folder, const std::string& name)
{
    return folder == "/" ? "/" + name : folder + "/" + name;
}

std::string Reason(int error)
{
    return std::strerror(error);
}

bool IsEntryName(const std::string& name)
{
    return !name.empty() && name != "." && name != ".." && name.find('/') == std::string::npos;
}

// The names in a folder but "." and "..", read from a handle just opened;
// false, errno set, when they cannot be read in full.
bool ListFolder(int folder, std::vector<std::string>& names)
{
    names.clear();
    alignas(dirent64) char buffer[32768];
    for (;;) {
        const ssize_t n = getdents64(folder, buffer, sizeof buffer);
        if (n < 0)
            return false;
        if (n == 0)
            return true;
        for (ssize_t at = 0; at < n;) {
            const auto* entry = reinterpret_cast<const dirent64*>(buffer + at);
            const char* name = entry->d_name;
            if (!(name[0] == '.' && (name[1] == 0 || (name[1] == '.' && name[2] == 0))))
                names.emplace_back(name);
            at += entry->d_reclen;
        }
    }
}

// While it lives, a folder of our own that lacks owner write or search
// permission has them, so that entries can be made, renamed and removed in
// it, and it can itself be moved (which rewrites its ".." entry); then its
// mode comes back. Folders of others are left as they are.
class FolderUnlock {
public:
    explicit FolderUnlock(int folder)
    {
        struct stat st;
        if (fstat(folder, &st) == 0 && (st.st_mode & S_IRWXU) != S_IRWXU &&
            st.st_uid == geteuid() && fchmod(folder, (st.st_mode | S_IRWXU) & 07777) == 0) {
            folder_ = folder;
            mode_ = st.st_mode & 07777;
        }
    }
    ~FolderUnlock()
    {
        if (folder_ >= 0)
            fchmod(folder_, mode_);
    }
    FolderUnlock(const FolderUnlock&) = delete;
    FolderUnlock& operator=(const FolderUnlock&) = delete;

    [[nodiscard]] bool Changed() const { return folder_ >= 0; }

private:
    int folder_ = -1;
    mode_t mode_ = 0;
};

} // namespace

FileTransfer::FileTransfer(int folder, std::string folderPath, FileCalls& calls,
                           TransferProgress* progress)
    : folder_(folder), folderPath_(std::move(folderPath)), calls_(calls), progress_(progress)
{
}

FileTransfer::~FileTransfer()
{
    Finish();
}

std::vector<TransferProblem> FileTransfer::TakeProblems()
{
    return std::exchange(problems_, {});
}

void FileTransfer::Problem(const std::string& path, const std::string& what)
{
    problems_.push_back({path, what});
}

void FileTransfer::Problem(const std::string& path, int error)
{
    Problem(path, Reason(error));
}

bool FileTransfer::Continue(const std::string& path)
{
    if (!cancelled_ && progress_ && !progress_->Continue(path, copied_))
        cancelled_ = true;
    return !cancelled_;
}

void FileTransfer::Finish()
{
    if (!stage_)
        return;
    stage_ = FileHandle();
    if (unlinkat(folder_, stageName_.c_str(), AT_REMOVEDIR) != 0)
        Problem(Join(folderPath_, stageName_),
                "the temporary folder could not be removed: " + Reason(errno));
}

int FileTransfer::Stage(const std::string& avoid)
{
    if (stage_ && stageName_ == avoid)
        Finish(); // empty between items: it makes room for an item of that very name
    if (stage_)
        return stage_.Get();
    for (int attempt = 0; attempt < 100; ++attempt) {
        const std::string name = ".sortiva-" + calls_.UniqueName();
        if (name == avoid)
            continue;
        if (mkdirat(folder_, name.c_str(), 0700) == 0) {
            stage_ = OpenFolderAt(folder_, name);
            if (!stage_) {
                Problem(Join(folderPath_, name), Reason(errno));
                unlinkat(folder_, name.c_str(), AT_REMOVEDIR);
                return -1;
            }
            stageName_ = name;
            return stage_.Get();
        }
        if (errno != EEXIST) {
            Problem(folderPath_, "no temporary folder can be made here: " + Reason(errno));
            return -1;
        }
    }
    Problem(folderPath_, "no temporary folder can be made here: every name tried exists");
    return -1;
}

bool FileTransfer::Start(const std::string& source, const std::string& name)
{
    const auto slash = source.find_last_of('/');
    if (!IsEntryName(slash == std::string::npos ? source : source.substr(slash + 1)) ||
        !IsEntryName(name)) {
        Problem(source, "does not name a file or folder inside a folder");
        return false;
    }
    return Continue(source);
}

bool FileTransfer::Copy(const std::string& source, const std::string& name)
{
    if (!Start(source, name))
        return false;
    const int stage = Stage(name);
    if (stage < 0)
        return false;
    const std::string staged = std::to_string(++staged_);
    bool all = CopyEntry(AT_FDCWD, source, source, stage, staged, nullptr);
    struct stat st;
    if (!all && fstatat(stage, staged.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0)
        return false; // nothing of it could be copied, and the reason is told
    if (cancelled_) {
        RemoveOwn(stage, staged);
        return false;
    }
    const Placed placed = Place(stage, staged, source, folder_, name, Join(folderPath_, name));
    if (placed != Placed::Done) {
        if (placed == Placed::CrossDevice)
            Problem(source, EXDEV);
        RemoveOwn(stage, staged); // what could not be put in place is no copy to leave behind
        all = false;
    }
    return all;
}

bool FileTransfer::Move(const std::string& source, const std::string& name)
{
    if (!Start(source, name))
        return false;
    if (stage_ && stageName_ == name)
        Finish(); // never rename an item onto our own (empty) staging folder
    const std::size_t before = problems_.size();
    switch (Place(AT_FDCWD, source, source, folder_, name, Join(folderPath_, name))) {
    case Placed::Done: return true;
    case Placed::CrossDevice:
        return MoveAcross(AT_FDCWD, source, source, name) && problems_.size() == before;
    case Placed::Failed: break;
    }
    return false;
}

bool FileTransfer::MoveAcross(int from, const std::string& name, const std::string& path,
                              const std::string& toName)
{
    const int stage = Stage(toName);
    if (stage < 0) {
        Problem(path, "not moved: the source was kept");
        return false;
    }
    const std::string staged = std::to_string(++staged_);
    CopiedEntry record;
    failFast_ = true; // one failure undoes the whole copy: stop at the first
    const bool copied = CopyEntry(from, name, path, stage, staged, &record);
    failFast_ = false;
    if (!copied || cancelled_) {
        RemoveOwn(stage, staged);
        if (!cancelled_)
            Problem(path, "not moved: it could not be copied in full to the other file system; the "
                          "source was kept");
        return false;
    }
    if (Place(stage, staged, path, folder_, toName, Join(folderPath_, toName)) != Placed::Done) {
        RemoveOwn(stage, staged);
        Problem(path, "not moved: the source was kept");
        return false;
    }
    RemoveCopied(from, name, path, record);
    return true;
}

bool FileTransfer::CopyEntry(int from, const std::string& name, const std::string& path, int to,
                             const std::string& toName, CopiedEntry* record)
{
    struct stat st;
    if (fstatat(from, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
        Problem(path, errno);
        return false;
    }
    if (record) {
        record->Name = name;
        record->Inode = st.st_ino;
        record->Folder = S_ISDIR(st.st_mode);
    }
    if (S_ISDIR(st.st_mode))
        return CopyFolder(from, name, path, st, to, toName, record);
    if (S_ISREG(st.st_mode))
        return CopyFile(from, name, path, st, to, toName);
    if (S_ISLNK(st.st_mode))
        return CopyLink(from, name, path, st, to, toName);
    Problem(path, "is a special file (device, pipe or socket) and was not copied");
    return false;
}

bool FileTransfer::CopyFolder(int from, const std::string& name, const std::string& path,
                              const struct stat& st, int to, const std::string& toName,
                              CopiedEntry* record)
{
    FileHandle source = OpenFolderAt(from, name);
    if (!source) {
        Problem(path, errno);
        return false;
    }
    // Writable while it is filled, the source's mode once it is full: a
    // read-only folder is copied as cp -r copies it.
    const mode_t mode = st.st_mode & 07777;
    if (mkdirat(to, toName.c_str(), mode | S_IRWXU) != 0) {
        Problem(path, errno);
        return false;
    }
    FileHandle copy = OpenFolderAt(to, toName);
    if (!copy) {
        Problem(path, errno);
        return false;
    }
    std::vector<std::string> names;
    bool all = ListFolder(source.Get(), names);
    if (!all)
        Problem(path, errno);
    for (const std::string& entry : names) {
        if (!all && failFast_)
            return false;
        CopiedEntry* child = nullptr;
        if (record) {
            record->Children.emplace_back();
            child = &record->Children.back();
        }
        const std::string entryPath = Join(path, entry);
        if (!Continue(entryPath))
            return false;
        all = CopyEntry(source.Get(), entry, entryPath, copy.Get(), entry, child) && all;
        if (cancelled_)
            return false;
    }
    if ((mode & S_IRWXU) == S_IRWXU)
        return all; // made with the source's own mode
    // mkdir applied the umask and may have set the group's sticky bit:
    // keep both, take the owner bits from the source. A file system that
    // cannot take the mode (FAT) still holds all the data: said, not undone.
    struct stat made;
    if (fstat(copy.Get(), &made) == 0) {
        const mode_t wanted = made.st_mode & (mode | 07077) & 07777;
        if (wanted == (made.st_mode & 07777) || fchmod(copy.Get(), wanted) == 0)
            return all;
    }
    Problem(path, "is copied, but the copy could not be given its permissions: " + Reason(errno));
    return all;
}

bool FileTransfer::CopyFile(int from, const std::string& name, const std::string& path,
                            const struct stat& st, int to, const std::string& toName)
{
    // Not blocking: should a pipe have taken the file's place meanwhile.
    FileHandle in(openat(from, name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
    if (!in) {
        Problem(path, errno);
        return false;
    }
    struct stat opened;
    if (fstat(in.Get(), &opened) != 0 || opened.st_ino != st.st_ino || opened.st_dev != st.st_dev ||
        !S_ISREG(opened.st_mode)) {
        Problem(path, "was replaced while it was being built, and not copied");
        return false;
    }
    FileHandle out(openat(to, toName.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
                          opened.st_mode & 0777));
    if (!out) {
        Problem(path, errno);
        return false;
    }
    bool ok = CopyData(in.Get(), out.Get(), path, static_cast<ByteCount>(opened.st_size));
    if (out.Close() != 0 && ok) {
        Problem(path, errno);
        ok = false;
    }
    if (!ok)
        unlinkat(to, toName.c_str(), 0);
    return ok;
}

bool FileTransfer::CopyData(int in, int out, const std::string& path, ByteCount size)
{
    bool fast = true;  // the kernel copies, and on some file systems shares the blocks
    bool first = true; // a fallback is only decided before any byte moved
    ByteCount done = 0;
    for (;;) {
        if (!first && done < size && !Continue(path)) // between pieces, not before the end is seen
            return false;
        if (fast) {
            const ssize_t n = calls_.CopyRange(in, out, CopyChunk);
            if (n < 0) {
                const int error = errno;
                if (error == EINTR)
                    continue;
                if (first &&
                    (error == EXDEV || error == ENOSYS || error == EOPNOTSUPP || error == EINVAL)) {
                    fast = false; // across file systems, or a file system that cannot
                    continue;
                }
                Problem(path, error);
                return false;
            }
            if (n == 0) {
                if (first && size > 0) {
                    fast = false; // files whose size is not their content (/proc) read as empty
                    continue;
                }
                return true;
            }
            first = false;
            done += static_cast<ByteCount>(n);
            copied_ += static_cast<ByteCount>(n);
            continue;
        }
        if (buffer_.empty())
            buffer_.resize(BufferSize);
        const ssize_t n = calls_.Read(in, buffer_.data(), buffer_.size());
        if (n < 0) {
            if (errno == EINTR)
                continue;
            Problem(path, errno);
            return false;
        }
        if (n == 0)
            return true;
        first = false;
        for (ssize_t written = 0; written < n;) {
            const ssize_t w =
                calls_.Write(out, buffer_.data() + written, static_cast<std::size_t>(n - written));
            if (w < 0 && errno == EINTR)
                continue;
            if (w <= 0) {
                Problem(path, w < 0 ? errno : ENOSPC);
                return false;
            }
            written += w;
        }
        done += static_cast<ByteCount>(n);
        copied_ += static_cast<ByteCount>(n);
    }
}

bool FileTransfer::CopyLink(int from, const std::string& name, const std::string& path,
                            const struct stat& st, int to, const std::string& toName)
{
    std::string target(st.st_size > 0 ? static_cast<std::size_t>(st.st_size) + 1 : 256, '\0');
    for (;;) {
        const ssize_t n = readlinkat(from, name.c_str(), target.data(), target.size());
        if (n < 0) {
            Problem(path, errno);
            return false;
        }
        if (static_cast<std::size_t>(n) < target.size()) {
            target.resize(static_cast<std::size_t>(n));
            break;
        }
        target.resize(target.size() * 2); // it grew since it was looked at
    }
    if (symlinkat(target.c_str(), to, toName.c_str()) != 0) {
        Problem(path, errno);
        return false;
    }
    copied_ += static_cast<ByteCount>(st.st_size);
    return true;
}

FileTransfer::Placed FileTransfer::Place(int from, const std::string& name, const std::string& path,
                                         int to, const std::string& toName,
                                         const std::string& toPath)
{
    FileHandle opened; // declared before the unlock, which uses it until it goes
    std::optional<FolderUnlock> unlock;
    bool replaced = false;
    for (;;) {
        if (calls_.RenameAt(from, name.c_str(), to, toName.c_str()) == 0)
            return Placed::Done;
        const int error = errno;
        switch (error) {
        case EXDEV: return Placed::CrossDevice;
        case EEXIST:
        case ENOTEMPTY:
            return Merge(from, name, path, to, toName, toPath); // a folder onto a folder
        case ENOTDIR: {
            // A folder onto a file or link of that name: that one is replaced,
            // a link removed, never followed.
            struct stat there;
            if (!replaced && fstatat(to, toName.c_str(), &there, AT_SYMLINK_NOFOLLOW) == 0 &&
                !S_ISDIR(there.st_mode)) {
                if (unlinkat(to, toName.c_str(), 0) != 0) {
                    Problem(toPath, errno);
                    return Placed::Failed;
                }
                replaced = true;
                continue;
            }
            break;
        }
        case EISDIR:
            Problem(path, "a folder " + toPath +
                              " is in the way; it was kept and this was not put there");
            return Placed::Failed;
        case EACCES:
        case EPERM:
            // A folder that moves to another parent must be writable: its
            // ".." entry changes.
            if (!opened) {
                opened = OpenFolderAt(from, name);
                if (opened) {
                    unlock.emplace(opened.Get());
                    if (unlock->Changed())
                        continue;
                }
            }
            break;
        default: break;
        }
        Problem(path, error);
        return Placed::Failed;
    }
}

FileTransfer::Placed FileTransfer::Merge(int from, const std::string& name, const std::string& path,
                                         int to, const std::string& toName,
                                         const std::string& toPath)
{
    FileHandle source = OpenFolderAt(from, name);
    if (!source) {
        Problem(path, errno);
        return Placed::Failed;
    }
    FileHandle target = OpenFolderAt(to, toName);
    if (!target) {
        Problem(toPath, errno);
        return Placed::Failed;
    }
    const std::size_t before = problems_.size();
    {
        const FolderUnlock openSource(source.Get());
        const FolderUnlock openTarget(target.Get());
        std::vector<std::string> names;
        if (!ListFolder(source.Get(), names)) {
            Problem(path, errno);
            return Placed::Failed;
        }
        for (const std::string& entry : names) {
            const std::string entryPath = Join(path, entry);
            if (Place(source.Get(), entry, entryPath, target.Get(), entry, Join(toPath, entry)) ==
                Placed::CrossDevice)
                Problem(entryPath, EXDEV); // a mount point inside the item
        }
    }
    if (problems_.size() != before)
        return Placed::Failed; // what stayed behind stays where it was
    if (unlinkat(from, name.c_str(), AT_REMOVEDIR) != 0) {
        Problem(path, errno);
        return Placed::Failed;
    }
    return Placed::Done;
}

void FileTransfer::RemoveCopied(int from, const std::string& name, const std::string& path,
                                const CopiedEntry& record)
{
    const auto notRemoved = [&](int error) {
        Problem(path,
                "is copied to the group folder, but could not be removed here: " + Reason(error));
    };
    struct stat st;
    if (fstatat(from, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
        notRemoved(errno);
        return;
    }
    if (st.st_ino != record.Inode || S_ISDIR(st.st_mode) != record.Folder) {
        Problem(path, "is copied to the group folder; what is here now took its place during the "
                      "move and was kept");
        return;
    }
    if (!record.Folder) {
        if (unlinkat(from, name.c_str(), 0) != 0)
            notRemoved(errno);
        return;
    }
    FileHandle folder = OpenFolderAt(from, name);
    if (!folder) {
        notRemoved(errno);
        return;
    }
    const std::size_t before = problems_.size();
    {
        const FolderUnlock open(folder.Get());
        for (const CopiedEntry& child : record.Children)
            RemoveCopied(folder.Get(), child.Name, Join(path, child.Name), child);
    }
    if (unlinkat(from, name.c_str(), AT_REMOVEDIR) != 0 && problems_.size() == before) {
        if (errno == ENOTEMPTY)
            Problem(path, "is copied to the group folder; entries that appeared in it during the "
                          "move were kept here");
        else
            notRemoved(errno);
    }
}

bool FileTransfer::RemoveOwn(int folder, const std::string& name)
{
    if (unlinkat(folder, name.c_str(), 0) == 0 || errno == ENOENT)
        return true;
    if (errno != EISDIR && errno != EPERM)
        return false;
    FileHandle inner = OpenFolderAt(folder, name);
    if (!inner)
        return false;
    bool all = true;
    {
        const FolderUnlock open(inner.Get());
        std::vector<std::string> names;
        all = ListFolder(inner.Get(), names);
        for (const std::string& entry : names)
            all = RemoveOwn(inner.Get(), entry) && all;
    }
    return unlinkat(folder, name.c_str(), AT_REMOVEDIR) == 0 && all;
}

} // namespace sortiva
