/*
 * Replaces a folder that does not fit a group by its entries, level by level, giving each piece a
 * measure and the length of the path it keeps. SplitItem measures the path as a whole, then hands
 * it to a Splitter, which measures each entry and descends into those that SplitsFolder picks. The
 * folder's own piece goes along on each descent, so it can still be returned whole when no entries
 * can be had.
 */
#include "FolderSplit.h"

#include "FileHandle.h"
#include "ItemNames.h"
#include "PathLookup.h"

#include <algorithm>
#include <climits>
#include <fcntl.h>
#include <unistd.h>

namespace sortiva {

namespace {

// Names of a folder's entries, sorted; false when it cannot be read.
bool EntryNames(const std::string& folder, std::vector<std::string>& names)
{
    // With O_NOFOLLOW a folder replaced by a link after it was measured fails to open, and so
    // stays whole.
    const FileHandle fd(open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (!fd || !FolderNames(fd.Get(), names))
        return false;
    std::sort(names.begin(), names.end());
    return true;
}

class Splitter {
public:
    Splitter(ByteCount groupSize, const Medium& medium, MeasureProgress* progress,
             MeasureCrew* crew)
        : groupSize_(groupSize), medium_(medium), progress_(progress), crew_(crew)
    {
    }

    // folder: read from; kept: its path under the group folder.
    void Split(const std::string& folder, const std::string& kept, ItemPiece whole)
    {
        std::vector<std::string> names;
        if (kept.size() >= UINT32_MAX || !EntryNames(folder, names) || names.empty()) {
            Pieces.push_back(std::move(whole));
            return;
        }
        for (const std::string& name : names) {
            ItemPiece piece;
            piece.Path = folder + "/" + name;
            const std::string keptPath = kept + "/" + name;
            // keptPath is the end of piece.Path, as both grow by the same name, so its length is
            // enough: for "/data/Videos/trip/a.mkv" it is "Videos/trip/a.mkv", 17 bytes.
            piece.Kept =
                static_cast<std::uint32_t>(std::min<std::size_t>(keptPath.size(), UINT32_MAX));
            piece.Measure = MeasurePiece(piece.Path, piece.Kept, medium_, progress_, crew_);
            if (SplitsFolder(piece.Measure, groupSize_, medium_)) {
                const std::string inside = piece.Path; // piece is moved below
                Split(inside, keptPath, std::move(piece));
            } else {
                Pieces.push_back(std::move(piece));
            }
        }
    }

    std::vector<ItemPiece> Pieces;

private:
    ByteCount groupSize_;
    const Medium& medium_;
    MeasureProgress* progress_;
    MeasureCrew* crew_;
};

// The dropped folder's path with a name of its own as the last component:
// "Videos/" -> "Videos", "." -> the folder's real path.
std::string Named(const std::string& path)
{
    std::string named = path;
    while (named.size() > 1 && named.back() == '/')
        named.pop_back();
    const std::string last = BaseName(named);
    if (last == "." || last == "..")
        named = RealPath(named);
    // The root has no name to keep pieces under; the empty result makes SplitItem return it whole.
    return named == "/" ? std::string() : named;
}

} // namespace

bool SplitsFolder(const ItemMeasure& measure, ByteCount groupSize, const Medium& medium)
{
    // On a medium a piece's measure includes its kept folders, so one that would fit alone may
    // still be split. Exactly the group size fits.
    const ByteCount used = medium.IsNone() ? measure.Size : measure.OnMedium;
    return measure.Folder && (used > groupSize || HoldsUnstorable(measure, medium));
}

ByteCount KeptFoldersOnMedium(const Medium& medium, std::string_view kept)
{
    ByteCount room = 0;
    // A component counts once a slash ends it: "Videos/trip/a.mkv" adds folders with names of 6
    // and 4 bytes, and a.mkv is left to ItemSize.
    for (std::size_t start = 0, slash = kept.find('/'); slash != std::string_view::npos;
         start = slash + 1, slash = kept.find('/', start))
        room = SaturatingAdd(room, FolderOnMedium(medium, slash - start));
    return room;
}

ByteCount KeptFoldersOnMedium(const Medium& medium, std::string_view path, std::uint32_t kept)
{
    // A kept above the path's length would wrap the subtraction, and substr would throw.
    return kept == 0 || kept > path.size()
               ? 0
               : KeptFoldersOnMedium(medium, path.substr(path.size() - kept));
}

ItemMeasure MeasurePiece(const std::string& path, std::uint32_t kept, const Medium& medium,
                         MeasureProgress* progress, MeasureCrew* crew)
{
    ItemMeasure measure = ItemSize(path, medium, progress, crew);
    measure.OnMedium = SaturatingAdd(measure.OnMedium, KeptFoldersOnMedium(medium, path, kept));
    return measure;
}

std::vector<ItemPiece> SplitItem(const std::string& path, bool split, ByteCount groupSize,
                                 const Medium& medium, MeasureProgress* progress, MeasureCrew* crew)
{
    ItemPiece whole{path, 0, ItemSize(path, medium, progress, crew)};
    Splitter splitter(groupSize, medium, progress, crew);
    const std::string named = split ? Named(path) : std::string();
    if (named.empty() || !SplitsFolder(whole.Measure, groupSize, medium))
        return {std::move(whole)};
    splitter.Split(named, BaseName(named), std::move(whole));
    // A member is not moved implicitly on return: without std::move the pieces would be copied.
    return std::move(splitter.Pieces);
}

} // namespace sortiva
