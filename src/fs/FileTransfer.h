#pragma once

#include "ByteCount.h"
#include "FileCalls.h"
#include "FileHandle.h"

#include <map>
#include <set>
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

// Copies and moves files, links, folders, pipes and device nodes into one
// destination folder, held open as a handle, or into folders inside it that
// the caller opened through handles (Into): every name there is opened
// relative to its folder and no link there is ever followed, so nothing is
// written outside it.
//
// A copy is first written into a staging folder that the transfer creates,
// exclusively and under a fresh name, inside the destination folder (one for
// every folder inside it too, so that an interrupted build leaves its
// staging folder in one known place); only when it is complete is it renamed
// to its final name. So no final name ever holds a partial file, and a
// failure or cancel removes only what the transfer itself created. One
// rename per item, not per file: on this machine a rename costs half as much
// as creating a small file. The staging folder's marker stays locked
// (flock) while the staging folder lives, so that another build into the
// same folder never takes it for one left behind.
//
// A copy keeps what cp -a keeps: times (to the nanosecond), mode bits with
// setuid, setgid and sticky, owner and group where the builder may set them,
// extended attributes (user ones; all, ACLs included, as root) and no ACL
// the source has not (none inherited from a default ACL at the
// destination), hard links among all the files one transfer copies, and
// the holes of sparse files. What the destination cannot hold (FAT: owners,
// modes, links) is noted once per kind (Lost), and the data is still built;
// a link or special file it cannot hold is reported and not built.
//
// At the final name an existing folder is merged into (its other content
// stays), an existing file or link is replaced (a link is never followed),
// and a folder in the way of a file, or a file in the way of a folder, is
// kept and reported. Read-only folders of the user's own are opened up as
// long as entries are renamed into or out of them, then closed again.
//
// A folder met twice while walking a source (the destination seen again
// through a bind mount, or any folder passed to Avoid) is never entered.
//
// Messages name the source entry, or the destination entry when that is in
// the way. A staging folder is ".sortiva-" and 16 hex digits and holds a
// marker file; one that a crash left behind is recognised by its marker and
// removed by RemoveLeftovers, a user's own folder of such a name never.
class FileTransfer {
public:
    // folder: the destination, open; folderPath: its path, for messages.
    FileTransfer(int folder, std::string folderPath, FileCalls& calls, TransferProgress* progress);
    ~FileTransfer();
    FileTransfer(const FileTransfer&) = delete;
    FileTransfer& operator=(const FileTransfer&) = delete;

    // A folder inside the destination that items may go in: open through
    // handles by the caller, and kept open until Finish; Path for messages.
    struct Into {
        int Folder = -1;
        std::string Path;
    };

    // Copies the file, link (as a link) or folder (with all beneath it) at
    // source, its last component not followed, to name in the folder (or in
    // into). True when all of it is there; what could be copied of a folder
    // is placed even when some of its files could not be read, but nothing
    // on cancel.
    bool Copy(const std::string& source, const std::string& name);
    bool Copy(const std::string& source, const std::string& name, const Into& into);

    // Moves source to name in the folder (or in into): a rename within one
    // file system (merging into a folder there entry by entry: what cannot
    // be renamed stays where it was); across file systems a complete copy
    // first, which then takes the source's place, and only then are the
    // source entries that were copied removed. A failed move across file
    // systems keeps the source whole, leaves no copy, and says that the
    // source was kept.
    bool Move(const std::string& source, const std::string& name);
    bool Move(const std::string& source, const std::string& name, const Into& into);

    // Completes the moves across file systems: the destination's file
    // system is flushed to disk, and only then are the sources removed (a
    // source that changed since it was copied stays, reported). Then removes
    // the staging folder; reports it when it cannot.
    void Finish();

    // Gives the folder out, made by the build, what a copy of the folder at
    // source keeps (owner, extended attributes, mode, times): for folders a
    // build makes on the way to an item. Times as was holds them, the
    // folder looked at before anything moved out of it.
    void KeepFolderAttributes(const std::string& source, int out, const struct stat& was);

    // The folder is never entered while walking a source.
    void Avoid(const struct stat& folder);
    // Whether the destination's file system takes "a" and "A" for one name;
    // found by making a name and looking it up in other case.
    [[nodiscard]] bool FoldsCase();

    // Staging folders left in the destination by an interrupted build.
    struct Leftovers {
        std::vector<std::string> Folders; // their paths
        ByteCount Files = 0;
        ByteCount Bytes = 0;
    };
    // Removes every staging folder a build left in the destination (or in
    // a folder inside it), told by its marker, and what is in it. A marker
    // must be a plain file holding the marker text, and unlocked: a staging
    // folder whose marker another build holds locked is that build's, alive.
    Leftovers RemoveLeftovers();
    Leftovers RemoveLeftovers(const Into& in);

    [[nodiscard]] bool Cancelled() const { return cancelled_; }
    // Bytes of file data copied so far.
    [[nodiscard]] ByteCount Copied() const { return copied_; }
    [[nodiscard]] std::vector<TransferProblem> TakeProblems();
    // What the destination's file system could not hold, said once each:
    // "owners", "permissions", "extended attributes", "hard links", "times".
    [[nodiscard]] const std::set<std::string>& Lost() const { return lost_; }

private:
    // What a cross-file-system move copied, to remove exactly that afterwards.
    // What it was when copied: a file that differs at removal is kept.
    struct CopiedEntry {
        std::string Name;
        dev_t Device = 0;
        ino_t Inode = 0;
        bool Folder = false;
        bool File = false;
        off_t Size = 0;
        struct timespec Modified {};
        struct timespec Changed {};
        std::vector<CopiedEntry> Children;
    };
    struct Pending {
        std::string Path;
        CopiedEntry Record;
    };
    enum class Placed { Done, CrossDevice, Failed };

    bool Continue(const std::string& path);
    void Problem(const std::string& path, const std::string& what);
    void Problem(const std::string& path, int error);
    // An entry could not be made in a folder of the transfer's own.
    void NotMade(const std::string& path, int error);
    // Whether source and name are names of entries, and the build goes on.
    bool Start(const std::string& source, const std::string& name);
    // The staging folder, made on first use under a name other than avoid
    // (the name of the item at hand in the destination); -1 when none can
    // be made.
    int Stage(const std::string& avoid);
    bool MoveAcross(int from, const std::string& name, const std::string& path,
                    const std::string& toName, const Into& into);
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
    bool CopySpecial(int from, const std::string& name, const std::string& path,
                     const struct stat& st, int to, const std::string& toName);
    // A hard link to the copy of an inode already copied; false when there
    // is none, or it cannot be made (then the file is copied).
    bool LinkCopy(const struct stat& st, int to, const std::string& toName);
    // Notes the copy just made of a file with further names, at toName in
    // to, whose source is at path, for LinkCopy.
    void NoteLinked(const struct stat& st, int to, const std::string& toName,
                    const std::string& path);
    // The copy of an item's entry, opened as a path handle, every folder on
    // the way without following a link; invalid when it is gone.
    FileHandle OpenCopy(std::size_t item, const std::string& relative) const;
    // Before an item is copied: its source path, where its copy is made.
    void BeginItem(const std::string& source, int stage, const std::string& staged);
    // After: where its copy now is (folder -1: nowhere).
    void EndItem(int folder, const std::string& name);
    // Copies up to length bytes (to the end when length is the largest
    // value) from the positions of in to out; size: what the file claims.
    bool CopyData(int in, int out, const std::string& path, ByteCount size, ByteCount length);
    // The data pieces of a sparse file only, the holes left holes.
    bool CopySparse(int in, int out, const std::string& path, ByteCount size);
    // Owner, extended attributes, mode and times of st onto the entry made:
    // the handle when there is one (-1: toName in to, a link or special).
    void KeepAttributes(int in, int out, int to, const std::string& toName, const struct stat& st);
    // viaProc: in and out are path handles (O_PATH), reached through /proc.
    void CopyExtendedAttributes(int in, int out, bool viaProc);
    void Lose(const char* what) { lost_.insert(what); }
    // Removes the staging folder, its marker first.
    void RemoveStage();
    bool Avoided(const struct stat& st) const;
    // ACLs the made entry inherited from a default ACL where it was made,
    // and the source has not, are removed: the copy has the source's only.
    // in and out: open, or path handles with viaProc.
    void DropInheritedAcls(int in, int out, const struct stat& st, bool viaProc);
    // Renames into place: merges folders, replaces files and links; on
    // CrossDevice nothing was done.
    Placed Place(int from, const std::string& name, const std::string& path, int to,
                 const std::string& toName, const std::string& toPath);
    Placed Merge(int from, const std::string& name, const std::string& path, int to,
                 const std::string& toName, const std::string& toPath);
    // Removes the source entries that a move across file systems copied,
    // and only those: an entry replaced meanwhile, or a new one, stays.
    void RemoveCopied(int from, const std::string& name, const std::string& path,
                      const CopiedEntry& record);
    // Sources whose copies are in place, removed when the copies are on disk.
    void RemoveMovedSources();
    // Removes what the transfer made in its staging folder, links unfollowed.
    bool RemoveOwn(int folder, const std::string& name);

    int folder_;
    std::string folderPath_;
    FileCalls& calls_;
    TransferProgress* progress_;
    FileHandle stage_;
    FileHandle stageMarker_; // open and locked while the staging folder lives
    std::string stageName_;
    unsigned staged_ = 0; // names the items in the staging folder
    std::vector<char> buffer_;
    std::vector<TransferProblem> problems_;
    std::vector<Pending> pending_;
    std::set<std::pair<dev_t, ino_t>> avoid_;
    // Where each item's copy is: in the staging folder while it is made,
    // then at its final name; Folder -1 once it is gone. Handles are not
    // held: a tree may have more linked files than a process may open.
    struct ItemCopy {
        int Folder = -1;
        std::string Name;
    };
    std::vector<ItemCopy> items_;
    std::string itemSource_; // the item being copied
    // Copies of files that have further hard links, by their source inode:
    // the item and the path inside it of the first copy, and the copy's own
    // inode, checked before a link is made to it.
    struct LinkedCopy {
        std::size_t Item = 0;
        std::string Relative;
        dev_t Device = 0;
        ino_t Inode = 0;
    };
    std::map<std::pair<dev_t, ino_t>, LinkedCopy> linked_;
    // Inodes of which this transfer removed a name: their change time moved.
    std::set<std::pair<dev_t, ino_t>> unlinked_;
    std::set<std::string> lost_;
    ByteCount copied_ = 0;
    bool cancelled_ = false;
    bool failFast_ = false; // a move across file systems gives up at the first failure
};

} // namespace sortiva
