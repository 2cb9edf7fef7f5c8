#include "FileTransfer.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <limits>
#include <optional>
#include <sys/file.h>
#include <sys/xattr.h>
#include <unistd.h>

namespace sortiva {

namespace {

// The kernel copies this much between two looks at a cancel; the plain
// fallback reads and writes this much at a time: as cp does, a buffer that
// stays in the processor's cache. With 1 MiB, reading 256 MiB files from
// disk into /dev/shm took 3.7 times cp -a's processor time, nearly all of
// it in the kernel filling the buffer (perf: _copy_to_iter).
constexpr std::size_t CopyChunk = std::size_t(32) << 20;
constexpr std::size_t BufferSize = std::size_t(128) << 10;
// Files from this size on are read ahead further (as cp -a asks).
constexpr off_t ReadAheadFrom = off_t(1) << 20;
constexpr ByteCount ToTheEnd = std::numeric_limits<ByteCount>::max();
// Inside every staging folder, naming it, so that only a folder this
// program made is ever taken for one left behind.
const char* const MarkerName = ".sortiva-staging";
std::string MarkerText(const std::string& folder)
{
    return "Sortiva staging folder 5e7b1c0d " + folder + "\n";
}

bool IsStagingName(const std::string& name)
{
    constexpr std::size_t prefix = 9; // ".sortiva-"
    if (name.size() != prefix + 16 || name.compare(0, prefix, ".sortiva-") != 0)
        return false;
    for (std::size_t i = prefix; i < name.size(); ++i)
        if (!std::isxdigit(static_cast<unsigned char>(name[i])))
            return false;
    return true;
}

bool SameTime(const struct timespec& a, const struct timespec& b)
{
    return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec;
}

// A failure that says the file system has no such thing, not that this
// one entry failed.
bool Unsupported(int error)
{
    return error == EPERM || error == ENOTSUP || error == EOPNOTSUPP || error == ENOSYS ||
           error == EINVAL;
}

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
    struct stat st;
    if (fstat(folder_, &st) == 0)
        Avoid(st);
}

FileTransfer::~FileTransfer()
{
    Finish();
}

void FileTransfer::Avoid(const struct stat& folder)
{
    avoid_.emplace(folder.st_dev, folder.st_ino);
}

bool FileTransfer::Avoided(const struct stat& st) const
{
    return S_ISDIR(st.st_mode) && avoid_.count({st.st_dev, st.st_ino}) != 0;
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

void FileTransfer::NotMade(const std::string& path, int error)
{
    // Every name in a folder the transfer made is fresh: one that exists
    // already is another entry's name, on a file system that ignores case.
    if (error == EEXIST)
        Problem(path, "has the name of another entry of its folder on the group folder's file "
                      "system, which ignores case: it was not built");
    else
        Problem(path, error);
}

bool FileTransfer::Continue(const std::string& path)
{
    if (!cancelled_ && progress_ && !progress_->Continue(path, copied_))
        cancelled_ = true;
    return !cancelled_;
}

void FileTransfer::Finish()
{
    RemoveMovedSources();
    RemoveStage();
    linked_.clear();
    items_.clear();
}

void FileTransfer::RemoveStage()
{
    if (!stage_)
        return;
    // The marker goes while still locked: no other build can take the
    // folder for a leftover between the two.
    unlinkat(stage_.Get(), MarkerName, 0);
    stageMarker_ = FileHandle();
    stage_ = FileHandle();
    if (unlinkat(folder_, stageName_.c_str(), AT_REMOVEDIR) != 0)
        Problem(Join(folderPath_, stageName_),
                "the temporary folder could not be removed: " + Reason(errno));
}

void FileTransfer::RemoveMovedSources()
{
    if (pending_.empty())
        return;
    // One flush of the whole file system costs less than one per file (see
    // bench/build-vs-cp); a power cut after it never takes both copies.
    if (syncfs(folder_) != 0) {
        const int error = errno;
        for (const Pending& p : pending_)
            Problem(p.Path, "is copied to the group folder, but the copy could not be confirmed "
                            "on disk (" +
                                Reason(error) + "): the source was kept");
        pending_.clear();
        return;
    }
    for (const Pending& p : pending_)
        RemoveCopied(AT_FDCWD, p.Path, p.Path, p.Record);
    pending_.clear();
}

int FileTransfer::Stage(const std::string& avoid)
{
    if (stage_ && stageName_ == avoid)
        RemoveStage(); // empty between items: it makes room for an item of that very name
    if (stage_)
        return stage_.Get();
    for (int attempt = 0; attempt < 100; ++attempt) {
        const std::string name = ".sortiva-" + calls_.UniqueName();
        if (name == avoid)
            continue;
        if (mkdirat(folder_, name.c_str(), 0700) == 0) {
            stage_ = OpenFolderAt(folder_, name);
            FileHandle marker;
            if (stage_)
                marker =
                    FileHandle(openat(stage_.Get(), MarkerName,
                                      O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
            // Locked before its text is written: a marker whose text another
            // build can read whole is locked, or its build is gone. The lock
            // lives with the open marker, as long as the staging folder; a
            // file system without locks (ENOLCK) still gets a staging folder.
            const std::string text = MarkerText(name);
            const bool locked = marker && (flock(marker.Get(), LOCK_EX | LOCK_NB) == 0 ||
                                           errno == ENOLCK || Unsupported(errno));
            if (!marker || !locked ||
                write(marker.Get(), text.data(), text.size()) !=
                    static_cast<ssize_t>(text.size())) {
                Problem(Join(folderPath_, name), Reason(errno));
                if (stage_)
                    unlinkat(stage_.Get(), MarkerName, 0);
                stage_ = FileHandle();
                unlinkat(folder_, name.c_str(), AT_REMOVEDIR);
                return -1;
            }
            stageMarker_ = std::move(marker);
            stageName_ = name;
            struct stat st;
            if (fstat(stage_.Get(), &st) == 0)
                Avoid(st);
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

bool FileTransfer::FoldsCase()
{
    const int stage = Stage({});
    if (stage < 0)
        return false;
    // The fresh name in other case names nothing, unless the file system
    // takes it for ours. (Inode numbers do not tell: FUSE may give one
    // file a number per name.)
    std::string upper = stageName_;
    for (char& c : upper)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    struct stat other;
    return fstatat(folder_, upper.c_str(), &other, AT_SYMLINK_NOFOLLOW) == 0 &&
           S_ISDIR(other.st_mode);
}

FileTransfer::Leftovers FileTransfer::RemoveLeftovers()
{
    return RemoveLeftovers({folder_, folderPath_});
}

FileTransfer::Leftovers FileTransfer::RemoveLeftovers(const Into& in)
{
    Leftovers found;
    FileHandle folder(openat(in.Folder, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    std::vector<std::string> names;
    if (!folder || !ListFolder(folder.Get(), names))
        return found;
    for (const std::string& name : names) {
        if (!IsStagingName(name) || (stage_ && in.Folder == folder_ && name == stageName_))
            continue;
        FileHandle left = OpenFolderAt(in.Folder, name);
        if (!left)
            continue;
        // Only a plain file is read: opening a pipe put there would wait for
        // a writer forever, and a device may act on being opened.
        struct stat st;
        if (fstatat(left.Get(), MarkerName, &st, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(st.st_mode))
            continue;
        FileHandle marker(
            openat(left.Get(), MarkerName, O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC));
        struct stat opened;
        if (!marker || fstat(marker.Get(), &opened) != 0 || !S_ISREG(opened.st_mode))
            continue;
        // Held by another build: its staging folder, in use.
        if (flock(marker.Get(), LOCK_EX | LOCK_NB) != 0 && errno != ENOLCK && !Unsupported(errno))
            continue;
        const std::string expected = MarkerText(name);
        std::string text(expected.size() + 1, '\0');
        const ssize_t n = read(marker.Get(), text.data(), text.size());
        if (n != static_cast<ssize_t>(expected.size()) ||
            text.compare(0, expected.size(), expected) != 0)
            continue; // someone's own folder of that name
        ByteCount files = 0, bytes = 0;
        // Counted as it is removed: every entry but the marker.
        const auto count = [&](int at, const std::string& entry, const auto& self) -> void {
            struct stat st;
            if (fstatat(at, entry.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0)
                return;
            if (!S_ISDIR(st.st_mode)) {
                ++files;
                bytes += static_cast<ByteCount>(st.st_size);
                return;
            }
            FileHandle inner = OpenFolderAt(at, entry);
            std::vector<std::string> entries;
            if (inner && ListFolder(inner.Get(), entries))
                for (const std::string& e : entries)
                    self(inner.Get(), e, self);
        };
        std::vector<std::string> entries;
        if (ListFolder(left.Get(), entries))
            for (const std::string& e : entries)
                if (e != MarkerName)
                    count(left.Get(), e, count);
        left = FileHandle();
        // The lock is held until the marker is gone with the rest.
        if (!RemoveOwn(in.Folder, name)) {
            Problem(Join(in.Path, name),
                    "was left by an interrupted build, but could not be removed in full: " +
                        Reason(errno));
            continue;
        }
        found.Folders.push_back(Join(in.Path, name));
        found.Files += files;
        found.Bytes += bytes;
    }
    return found;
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
    return Copy(source, name, {folder_, folderPath_});
}

bool FileTransfer::Copy(const std::string& source, const std::string& name, const Into& into)
{
    if (!Start(source, name))
        return false;
    const int stage = Stage(into.Folder == folder_ ? name : std::string());
    if (stage < 0) {
        Problem(source, "not copied: the group folder takes no new entries");
        return false;
    }
    const std::string staged = std::to_string(++staged_);
    BeginItem(source, stage, staged);
    bool all = CopyEntry(AT_FDCWD, source, source, stage, staged, nullptr);
    struct stat st;
    if (!all && fstatat(stage, staged.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
        EndItem(-1, {});
        return false; // nothing of it could be copied, and the reason is told
    }
    if (cancelled_) {
        RemoveOwn(stage, staged);
        EndItem(-1, {});
        return false;
    }
    const Placed placed = Place(stage, staged, source, into.Folder, name, Join(into.Path, name));
    if (placed != Placed::Done) {
        if (placed == Placed::CrossDevice)
            Problem(source, EXDEV);
        RemoveOwn(stage, staged); // what could not be put in place is no copy to leave behind
        EndItem(-1, {});
        return false;
    }
    EndItem(into.Folder, name);
    return all;
}

bool FileTransfer::Move(const std::string& source, const std::string& name)
{
    return Move(source, name, {folder_, folderPath_});
}

bool FileTransfer::Move(const std::string& source, const std::string& name, const Into& into)
{
    if (!Start(source, name))
        return false;
    if (stage_ && into.Folder == folder_ && stageName_ == name)
        RemoveStage(); // never rename an item onto our own (empty) staging folder
    const std::size_t before = problems_.size();
    switch (Place(AT_FDCWD, source, source, into.Folder, name, Join(into.Path, name))) {
    case Placed::Done: return true;
    case Placed::CrossDevice:
        return MoveAcross(AT_FDCWD, source, source, name, into) && problems_.size() == before;
    case Placed::Failed: break;
    }
    return false;
}

bool FileTransfer::MoveAcross(int from, const std::string& name, const std::string& path,
                              const std::string& toName, const Into& into)
{
    const int stage = Stage(into.Folder == folder_ ? toName : std::string());
    if (stage < 0) {
        Problem(path, "not moved: the source was kept");
        return false;
    }
    const std::string staged = std::to_string(++staged_);
    CopiedEntry record;
    BeginItem(path, stage, staged);
    failFast_ = true; // one failure undoes the whole copy: stop at the first
    const bool copied = CopyEntry(from, name, path, stage, staged, &record);
    failFast_ = false;
    if (!copied || cancelled_) {
        RemoveOwn(stage, staged);
        EndItem(-1, {});
        if (!cancelled_)
            Problem(path, "not moved: it could not be copied in full to the other file system; the "
                          "source was kept");
        return false;
    }
    if (Place(stage, staged, path, into.Folder, toName, Join(into.Path, toName)) != Placed::Done) {
        RemoveOwn(stage, staged);
        EndItem(-1, {});
        Problem(path, "not moved: the source was kept");
        return false;
    }
    EndItem(into.Folder, toName);
    pending_.push_back({path, std::move(record)}); // removed once the copy is on disk
    return true;
}

void FileTransfer::BeginItem(const std::string& source, int stage, const std::string& staged)
{
    itemSource_ = source;
    items_.push_back({stage, staged});
}

void FileTransfer::EndItem(int folder, const std::string& name)
{
    items_.back() = {folder, name};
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
        record->Device = st.st_dev;
        record->Inode = st.st_ino;
        record->Folder = S_ISDIR(st.st_mode);
        record->File = S_ISREG(st.st_mode);
        record->Size = st.st_size;
        record->Modified = st.st_mtim;
        record->Changed = st.st_ctim;
    }
    if (Avoided(st)) {
        Problem(path, "is the group folder or its target, reached again from inside an item "
                      "(a bind mount or the like): it was not entered");
        return false;
    }
    if (S_ISDIR(st.st_mode))
        return CopyFolder(from, name, path, st, to, toName, record);
    if (S_ISREG(st.st_mode))
        return CopyFile(from, name, path, st, to, toName);
    if (S_ISLNK(st.st_mode))
        return CopyLink(from, name, path, st, to, toName);
    if (S_ISSOCK(st.st_mode)) {
        Problem(path, "is a socket, which only its program can make: it was not built");
        return false;
    }
    return CopySpecial(from, name, path, st, to, toName);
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
    // read-only folder is copied as cp -a copies it.
    if (mkdirat(to, toName.c_str(), S_IRWXU) != 0) {
        NotMade(path, errno);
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
    KeepAttributes(source.Get(), copy.Get(), -1, {}, st);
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
    if (opened.st_nlink > 1 && LinkCopy(opened, to, toName))
        return true;
    FileHandle out(openat(to, toName.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
                          S_IRUSR | S_IWUSR));
    if (!out) {
        NotMade(path, errno);
        return false;
    }
    const auto size = static_cast<ByteCount>(opened.st_size);
    if (opened.st_size >= ReadAheadFrom)
        (void)posix_fadvise(in.Get(), 0, 0, POSIX_FADV_SEQUENTIAL);
    // Fewer blocks than the size needs: holes, kept as cp -a keeps them.
    const bool sparse = static_cast<ByteCount>(opened.st_blocks) * 512 < size;
    bool ok = sparse ? CopySparse(in.Get(), out.Get(), path, size)
                     : CopyData(in.Get(), out.Get(), path, size, ToTheEnd);
    if (ok)
        KeepAttributes(in.Get(), out.Get(), -1, {}, opened);
    if (out.Close() != 0 && ok) {
        Problem(path, errno);
        ok = false;
    }
    if (!ok) {
        unlinkat(to, toName.c_str(), 0);
        return false;
    }
    if (opened.st_nlink > 1)
        NoteLinked(opened, to, toName, path);
    return true;
}

void FileTransfer::NoteLinked(const struct stat& st, int to, const std::string& toName,
                              const std::string& path)
{
    struct stat copy;
    if (items_.empty() || fstatat(to, toName.c_str(), &copy, AT_SYMLINK_NOFOLLOW) != 0)
        return;
    LinkedCopy linked;
    linked.Item = items_.size() - 1;
    if (path.size() > itemSource_.size() && path.compare(0, itemSource_.size(), itemSource_) == 0)
        linked.Relative = path.substr(itemSource_.size() + 1);
    linked.Device = copy.st_dev;
    linked.Inode = copy.st_ino;
    linked_.emplace(std::make_pair(st.st_dev, st.st_ino), std::move(linked));
}

FileHandle FileTransfer::OpenCopy(std::size_t item, const std::string& relative) const
{
    const ItemCopy& copy = items_[item];
    if (copy.Folder < 0)
        return {};
    // The item's own name, then each part of the path inside it: folders
    // are entered without following a link, the last is opened as a path.
    std::vector<std::string> parts{copy.Name};
    for (std::size_t start = 0; start < relative.size();) {
        const std::size_t slash = relative.find('/', start);
        parts.push_back(relative.substr(start, slash - start));
        start = slash == std::string::npos ? relative.size() : slash + 1;
    }
    FileHandle folder;
    int at = copy.Folder;
    for (std::size_t i = 0; i + 1 < parts.size(); ++i) {
        folder = OpenFolderAt(at, parts[i]);
        if (!folder)
            return {};
        at = folder.Get();
    }
    return FileHandle(openat(at, parts.back().c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC));
}

bool FileTransfer::LinkCopy(const struct stat& st, int to, const std::string& toName)
{
    const auto found = linked_.find({st.st_dev, st.st_ino});
    if (found == linked_.end())
        return false;
    const LinkedCopy& linked = found->second;
    // Found by its path, and the very copy made: anything that took its
    // place since is never linked to.
    const FileHandle copy = OpenCopy(linked.Item, linked.Relative);
    struct stat now;
    if (!copy || fstat(copy.Get(), &now) != 0 || now.st_dev != linked.Device ||
        now.st_ino != linked.Inode || !S_ISREG(now.st_mode))
        return false;
    const std::string proc = "/proc/self/fd/" + std::to_string(copy.Get());
    if (linkat(AT_FDCWD, proc.c_str(), to, toName.c_str(), AT_SYMLINK_FOLLOW) == 0)
        return true;
    if (Unsupported(errno))
        Lose("hard links");
    return false; // copied as a file of its own
}

bool FileTransfer::CopySparse(int in, int out, const std::string& path, ByteCount size)
{
    off_t at = 0;
    const auto end = static_cast<off_t>(size);
    while (at < end) {
        const off_t data = lseek(in, at, SEEK_DATA);
        if (data < 0) {
            if (errno == ENXIO)
                break; // a hole to the end
            Problem(path, errno);
            return false;
        }
        off_t hole = lseek(in, data, SEEK_HOLE);
        if (hole < 0)
            hole = end;
        if (lseek(in, data, SEEK_SET) < 0 || lseek(out, data, SEEK_SET) < 0) {
            Problem(path, errno);
            return false;
        }
        if (!CopyData(in, out, path, size, static_cast<ByteCount>(hole - data)))
            return false;
        at = hole;
    }
    if (ftruncate(out, end) != 0) {
        Problem(path, errno);
        return false;
    }
    return true;
}

void FileTransfer::KeepFolderAttributes(const std::string& source, int out, const struct stat& was)
{
    const FileHandle in(open(source.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    struct stat st;
    if (!in || fstat(in.Get(), &st) != 0) {
        Problem(source, errno);
        return;
    }
    // Moving entries out of it moved its times; mv keeps those it had.
    if (st.st_dev == was.st_dev && st.st_ino == was.st_ino) {
        st.st_atim = was.st_atim;
        st.st_mtim = was.st_mtim;
    }
    KeepAttributes(in.Get(), out, -1, {}, st);
}

void FileTransfer::KeepAttributes(int in, int out, int to, const std::string& toName,
                                  const struct stat& st)
{
    struct stat made;
    if (out >= 0 ? fstat(out, &made) != 0
                 : fstatat(to, toName.c_str(), &made, AT_SYMLINK_NOFOLLOW) != 0)
        return;
    // Owner first: a change of owner clears setuid and setgid, and the
    // file capabilities among the extended attributes.
    const bool root = geteuid() == 0;
    const uid_t uid = root ? st.st_uid : static_cast<uid_t>(-1);
    if ((root && made.st_uid != st.st_uid) || made.st_gid != st.st_gid) {
        const int changed = out >= 0
                                ? fchown(out, uid, st.st_gid)
                                : fchownat(to, toName.c_str(), uid, st.st_gid, AT_SYMLINK_NOFOLLOW);
        if (changed != 0 && root) // as cp -a: an ordinary user keeps a group only if a member
            Lose("owners");
    }
    if (in >= 0 && out >= 0) {
        CopyExtendedAttributes(in, out, false);
        DropInheritedAcls(in, out, st, false);
    }
    const mode_t mode = st.st_mode & 07777;
    const bool owned = !root || made.st_uid == st.st_uid;
    if (!S_ISLNK(st.st_mode) && ((made.st_mode & 07777) != mode || !owned)) {
        const int changed = out >= 0 ? fchmod(out, mode) : fchmodat(to, toName.c_str(), mode, 0);
        // Some file systems (exFAT through FUSE) say yes and keep their own:
        // what was asked is looked at.
        struct stat now;
        const int looked = out >= 0 ? fstat(out, &now) : fstatat(to, toName.c_str(), &now, 0);
        if (changed != 0 || looked != 0 || (now.st_mode & 07777) != mode)
            Lose("permissions");
        else if (root && (now.st_uid != st.st_uid || now.st_gid != st.st_gid))
            Lose("owners");
    }
    const struct timespec times[2] = {st.st_atim, st.st_mtim};
    const int timed =
        out >= 0 ? futimens(out, times) : utimensat(to, toName.c_str(), times, AT_SYMLINK_NOFOLLOW);
    if (timed != 0)
        Lose("times");
}

namespace {

// Extended attributes of an open file, or through /proc of a path handle
// (O_PATH: a pipe or device node, which is never opened itself).
class Attributes {
public:
    Attributes(int fd, bool viaProc)
        : fd_(fd), path_(viaProc ? "/proc/self/fd/" + std::to_string(fd) : std::string())
    {
    }
    ssize_t List(char* names, std::size_t size) const
    {
        return path_.empty() ? flistxattr(fd_, names, size) : listxattr(path_.c_str(), names, size);
    }
    ssize_t Get(const char* name, void* value, std::size_t size) const
    {
        return path_.empty() ? fgetxattr(fd_, name, value, size)
                             : getxattr(path_.c_str(), name, value, size);
    }
    int Set(const char* name, const void* value, std::size_t size) const
    {
        return path_.empty() ? fsetxattr(fd_, name, value, size, 0)
                             : setxattr(path_.c_str(), name, value, size, 0);
    }
    int Remove(const char* name) const
    {
        return path_.empty() ? fremovexattr(fd_, name) : removexattr(path_.c_str(), name);
    }

private:
    int fd_;
    std::string path_;
};

} // namespace

void FileTransfer::CopyExtendedAttributes(int in, int out, bool viaProc)
{
    const Attributes from(in, viaProc), to(out, viaProc);
    std::string names(1024, '\0');
    ssize_t n;
    while ((n = from.List(names.data(), names.size())) < 0 && errno == ERANGE)
        names.resize(names.size() * 4);
    if (n <= 0)
        return;
    const bool root = geteuid() == 0;
    std::string value;
    for (std::size_t at = 0; at < static_cast<std::size_t>(n);) {
        const char* name = names.data() + at;
        at += std::strlen(name) + 1;
        // An ordinary user may set user attributes and the ACLs of own files.
        if (!root && std::strncmp(name, "user.", 5) != 0 &&
            std::strncmp(name, "system.posix_acl_", 17) != 0)
            continue;
        const ssize_t size = from.Get(name, nullptr, 0);
        if (size < 0)
            continue;
        value.resize(static_cast<std::size_t>(size));
        const ssize_t got = from.Get(name, value.data(), value.size());
        if (got < 0)
            continue;
        if (to.Set(name, value.data(), static_cast<std::size_t>(got)) != 0)
            Lose("extended attributes");
    }
}

void FileTransfer::DropInheritedAcls(int in, int out, const struct stat& st, bool viaProc)
{
    // An entry made in a folder with a default ACL takes it as its own
    // (and a folder as its default too): cp -a and mv leave none the source
    // has not, and neither does a build, or a user named there could read
    // or write what the source never let them.
    const Attributes from(in, viaProc), to(out, viaProc);
    for (const char* name : {"system.posix_acl_access", "system.posix_acl_default"}) {
        if (name[17] == 'd' && !S_ISDIR(st.st_mode))
            continue;
        if (to.Get(name, nullptr, 0) < 0 || from.Get(name, nullptr, 0) >= 0)
            continue; // none there (or no ACLs on this file system), or the source's own
        if (to.Remove(name) != 0 && errno != ENODATA)
            Lose("permissions");
    }
}

bool FileTransfer::CopyData(int in, int out, const std::string& path, ByteCount size,
                            ByteCount length)
{
    // First the kernel's copy, which some file systems make by sharing
    // blocks; between two file systems, where it fails, the kernel still
    // moves the data from one page cache to the other (sendfile: one copy
    // of each byte, where reading and writing take two); where neither
    // can, reads and writes.
    enum class Way { Range, Send, Plain };
    Way way = Way::Range;
    bool first = true; // a fallback is only decided before any byte moved
    ByteCount done = 0;
    for (;;) {
        if (done >= length)
            return true;
        if (!first && done < size && !Continue(path)) // between pieces, not before the end is seen
            return false;
        const ByteCount left = length - done;
        if (way != Way::Plain) {
            const auto chunk = static_cast<std::size_t>(std::min<ByteCount>(CopyChunk, left));
            const ssize_t n = way == Way::Range ? calls_.CopyRange(in, out, chunk)
                                                : calls_.SendFile(out, in, chunk);
            if (n < 0) {
                const int error = errno;
                if (error == EINTR)
                    continue;
                if (first &&
                    (error == EXDEV || error == ENOSYS || error == EOPNOTSUPP || error == EINVAL)) {
                    // across file systems, or a file system that cannot
                    way = way == Way::Range ? Way::Send : Way::Plain;
                    continue;
                }
                Problem(path, error);
                return false;
            }
            if (n == 0) {
                if (first && size > 0) {
                    way = Way::Plain; // files whose size is not their content (/proc) read as empty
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
        const ssize_t n =
            calls_.Read(in, buffer_.data(),
                        static_cast<std::size_t>(std::min<ByteCount>(buffer_.size(), left)));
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
        const int error = errno;
        if (Unsupported(error) || error == EIO)
            Problem(path, "is a link, which the file system of the group folder cannot hold (" +
                              Reason(error) + "): it was not built");
        else
            NotMade(path, error);
        return false;
    }
    KeepAttributes(-1, -1, to, toName, st);
    copied_ += static_cast<ByteCount>(st.st_size);
    return true;
}

bool FileTransfer::CopySpecial(int from, const std::string& name, const std::string& path,
                               const struct stat& st, int to, const std::string& toName)
{
    // As cp -a makes them: a pipe anew, a device node for the same device.
    if (mknodat(to, toName.c_str(), (st.st_mode & S_IFMT) | S_IRUSR | S_IWUSR, st.st_rdev) != 0) {
        const int error = errno;
        const char* what = S_ISFIFO(st.st_mode) ? "a pipe" : "a device node";
        Problem(path, std::string("is ") + what +
                          ", which could not be made in the group folder (" + Reason(error) +
                          "): it was not built");
        return false;
    }
    KeepAttributes(-1, -1, to, toName, st);
    // Its extended attributes and ACLs, through path handles: opening a
    // device node may act on the device.
    const FileHandle in(openat(from, name.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC));
    const FileHandle out(openat(to, toName.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC));
    if (in && out) {
        CopyExtendedAttributes(in.Get(), out.Get(), true);
        DropInheritedAcls(in.Get(), out.Get(), st, true);
    }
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
            // A folder onto a link of that name: the link is replaced, never
            // followed. A file there is someone's: kept, as mv keeps it.
            struct stat there;
            if (!replaced && fstatat(to, toName.c_str(), &there, AT_SYMLINK_NOFOLLOW) == 0 &&
                !S_ISDIR(there.st_mode)) {
                if (!S_ISLNK(there.st_mode)) {
                    Problem(path, "a file " + toPath +
                                      " is in the way; it was kept and this was not put there");
                    return Placed::Failed;
                }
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
    if (st.st_ino != record.Inode || st.st_dev != record.Device ||
        S_ISDIR(st.st_mode) != record.Folder) {
        Problem(path, "is copied to the group folder; what is here now took its place during the "
                      "move and was kept");
        return;
    }
    // Removing another name of a hard-linked file moved its change time.
    const bool linkedHere = unlinked_.count({st.st_dev, st.st_ino}) != 0;
    if (record.File && (st.st_size != record.Size || !SameTime(st.st_mtim, record.Modified) ||
                        (!linkedHere && !SameTime(st.st_ctim, record.Changed)))) {
        Problem(path, "changed while it was moved: the group folder holds it as it was when "
                      "copied, and the changed file was kept here");
        return;
    }
    if (!record.Folder) {
        if (unlinkat(from, name.c_str(), 0) != 0)
            notRemoved(errno);
        else if (st.st_nlink > 1)
            unlinked_.emplace(st.st_dev, st.st_ino);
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
