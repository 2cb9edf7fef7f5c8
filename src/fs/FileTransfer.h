#pragma once

#include "ByteCount.h"
#include "FileCalls.h"
#include "FileHandle.h"

#include <string>
#include <sys/stat.h>
#include <vector>

namespace sortiva {

// One thing a transfer did not do; what it concerns is kept where it was.
struct TransferProblem {
    std::string Path; // the source entry, or the destination entry in the way
    std::string What;
};

// Told before each file and between the pieces of a large one; returning
// false cancels the transfer there.
class TransferProgress {
public:
    virtual ~TransferProgress() = default;
    virtual bool Continue(const std::string& path, ByteCount copied) = 0;
};

// Copies and moves files, links and folders into one destination folder,
// held open as a handle: every name there is opened relative to it and no
// link there is ever followed, so nothing is written outside it.
//
// A copy is first written into a staging folder that the transfer creates,
// exclusively and under a fresh name, inside the destination folder; only
// when it is complete is it renamed to its final name. So no final name ever
// holds a partial file, and a failure or cancel removes only what the
// transfer itself created. One rename per item, not per file: on this
// machine a rename costs half as much as creating a small file.
//
// At the final name an existing folder is merged into (its other content
// stays), an existing file or link is replaced (a link is never followed),
// and a folder in the way of a file is kept and reported. Folders are made
// writable while they are filled and get their source's mode afterwards;
// read-only folders of the user's own are opened up as long as entries are
// renamed into or out of them, then closed again.
//
// Messages name the source entry, or the destination entry when that is in
// the way. A staging folder that a crash left behind is ".sortiva-" and 16
// hex digits; nothing removes it but the user.
class FileTransfer {
public:
    // folder: the destination, open; folderPath: its path, for messages.
    FileTransfer(int folder, std::string folderPath, FileCalls& calls, TransferProgress* progress);
    ~FileTransfer();
    FileTransfer(const FileTransfer&) = delete;
    FileTransfer& operator=(const FileTransfer&) = delete;

    // Copies the file, link (as a link) or folder (with all beneath it) at
    // source, its last component not followed, to name in the folder. True
    // when all of it is there; what could be copied of a folder is placed
    // even when some of its files could not be read, but nothing on cancel.
    bool Copy(const std::string& source, const std::string& name);

    // Moves source to name in the folder: a rename within one file system
    // (merging into a folder there entry by entry: what cannot be renamed
    // stays where it was); across file systems a complete copy first, which
    // then takes the source's place, and only then are the source entries
    // that were copied removed. A failed move across file systems keeps the
    // source whole, leaves no copy, and says that the source was kept.
    bool Move(const std::string& source, const std::string& name);

    // Removes the staging folder; reports it when it cannot.
    void Finish();

    [[nodiscard]] bool Cancelled() const { return cancelled_; }
    // Bytes of file data copied so far.
    [[nodiscard]] ByteCount Copied() const { return copied_; }
    [[nodiscard]] std::vector<TransferProblem> TakeProblems();

private:
    // What a cross-file-system move copied, to remove exactly that afterwards.
    struct CopiedEntry {
        std::string Name;
        ino_t Inode = 0;
        bool Folder = false;
        std::vector<CopiedEntry> Children;
    };
    enum class Placed { Done, CrossDevice, Failed };

    bool Continue(const std::string& path);
    void Problem(const std::string& path, const std::string& what);
    void Problem(const std::string& path, int error);
    // Whether source and name are names of entries, and the build goes on.
    bool Start(const std::string& source, const std::string& name);
    // The staging folder, made on first use under a name other than avoid
    // (the name of the item at hand); -1 when none can be made.
    int Stage(const std::string& avoid);
    // Copies the entry name of folder from (AT_FDCWD: name is a path) to the
    // new name toName in to; record, when given, notes what was copied.
    bool CopyEntry(int from, const std::string& name, const std::string& path, int to,
                   const std::string& toName, CopiedEntry* record);
    bool CopyFolder(int from, const std::string& name, const std::string& path,
                    const struct stat& st, int to, const std::string& toName, CopiedEntry* record);
    bool CopyFile(int from, const std::string& name, const std::string& path, const struct stat& st,
                  int to, const std::string& toName);
    bool CopyLink(int from, const std::string& name, const std::string& path, const struct stat& st,
                  int to, const std::string& toName);
    bool CopyData(int in, int out, const std::string& path, ByteCount size);
    // Renames into place: merges folders, replaces files and links; on
    // CrossDevice nothing was done.
    Placed Place(int from, const std::string& name, const std::string& path, int to,
                 const std::string& toName, const std::string& toPath);
    Placed Merge(int from, const std::string& name, const std::string& path, int to,
                 const std::string& toName, const std::string& toPath);
    bool MoveAcross(int from, const std::string& name, const std::string& path,
                    const std::string& toName);
    // Removes the source entries that a move across file systems copied,
    // and only those: an entry replaced meanwhile, or a new one, stays.
    void RemoveCopied(int from, const std::string& name, const std::string& path,
                      const CopiedEntry& record);
    // Removes what the transfer made in its staging folder, links unfollowed.
    bool RemoveOwn(int folder, const std::string& name);

    int folder_;
    std::string folderPath_;
    FileCalls& calls_;
    TransferProgress* progress_;
    FileHandle stage_;
    std::string stageName_;
    unsigned staged_ = 0; // names the items in the staging folder
    std::vector<char> buffer_;
    std::vector<TransferProblem> problems_;
    ByteCount copied_ = 0;
    bool cancelled_ = false;
    bool failFast_ = false; // a move across file systems gives up at the first failure
};

} // namespace sortiva
