/*
 * Works out where the items of a group land below its folder, in two steps. PlaceOf looks at one
 * item alone and fills in its source, name and folders, or the reason it is refused. PlaceGroup
 * then takes all places of the group and changes Name and Within until none collide, so it must
 * run after PlaceOf and once per group. PathBelowGroup reads the final result.
 */
#include "ItemPlace.h"

#include "ItemNames.h"
#include "PathLookup.h"

#include <cerrno>
#include <cstring>
#include <map>
#include <set>
#include <sys/stat.h>

namespace sortiva {

namespace {

} // namespace

ItemPlace PlaceOf(const FileItem& item, const ItemPaths& paths)
{
    ItemPlace place;
    place.Item = &item;
    std::string scratch;
    place.Path = paths.Path(item.Id, scratch);
    place.Kept = paths.Kept(item.Id);
    const std::uint32_t keptBytes = place.Kept;
    std::string path(place.Path);
    if (path.empty()) {
        place.Refused = "an empty path names nothing to build";
        return place;
    }
    bool slash = false;
    // Stops at one character so that "/" and "//" both end as "/" and are refused below as the
    // root.
    while (path.size() > 1 && path.back() == '/') {
        path.pop_back();
        slash = true;
    }
    static const char* const root = "the root folder cannot be built as an item";
    if (path == "/") {
        place.Refused = root;
        return place;
    }
    const std::string last = BaseName(path);
    if (slash && last != "." && last != "..") {
        // "D/" asks for the folder D: a link put in its place is refused,
        // never followed, as mv refuses it.
        struct stat st;
        if (lstat(path.c_str(), &st) != 0) {
            place.Refused = std::strerror(errno);
            return place;
        }
        if (!S_ISDIR(st.st_mode)) {
            place.Refused = S_ISLNK(st.st_mode) ? "ends in '/' but is a link, which is not followed"
                                                : "ends in '/' but is not a folder";
            return place;
        }
        place.Source = path;
        place.Name = last;
    } else if (last == "." || last == "..") {
        // The real path supplies a proper name: "A/sub/.." gives the folder A. It can also turn
        // out to be the root, hence the second test.
        const std::string real = RealPath(path);
        if (real.empty()) {
            place.Refused = std::strerror(errno);
            return place;
        }
        if (real == "/") {
            place.Refused = root;
            return place;
        }
        place.Source = real;
        place.Name = BaseName(real);
    } else {
        place.Source = path;
        place.Name = last;
    }
    // For "/home/a/Videos/sub/x" with 12 bytes kept, kept is "Videos/sub/x", Within becomes
    // "Videos/sub" and Name stays "x". With 0, or more bytes than the path has, the item is placed
    // whole.
    if (keptBytes != 0 && keptBytes <= path.size()) {
        const std::string kept = path.substr(path.size() - keptBytes);
        std::size_t start = 0;
        // Runs once more after the last '/', to check the final component too; the exit therefore
        // stands below the test.
        for (std::size_t slash = kept.find('/');; slash = kept.find('/', start)) {
            const std::string part = kept.substr(start, slash - start);
            if (part.empty() || part == "." || part == "..") {
                place.Refused =
                    "its path below the group folder, " + kept + ", is not a plain path";
                return place;
            }
            if (slash == std::string::npos)
                break;
            start = slash + 1;
        }
        const auto last = kept.rfind('/');
        if (last != std::string::npos)
            place.Within = kept.substr(0, last);
    }
    return place;
}

void PlaceGroup(const std::vector<ItemPlace*>& places, NameMatch match,
                const std::vector<std::string>& kept,
                std::vector<std::pair<std::string, std::string>>& renamed)
{
    const bool fold = match == NameMatch::Folded;
    const auto key = [fold](const std::string& name) { return fold ? FoldedName(name) : name; };
    // Holds keys of names in the group folder itself and grows in order: the kept names, then the
    // pieces' first folders, then each whole item.
    std::set<std::string> taken;
    for (const std::string& name : kept)
        taken.insert(key(name));
    // By the key of a first folder: the keys of the paths below it that
    // pieces take, and of the folders on their way.
    struct Tree {
        std::set<std::string> Pieces;
        std::set<std::string> Ways;
    };
    std::map<std::string, Tree> trees;
    for (ItemPlace* m : places) {
        if (!m->Refused.empty() || m->Within.empty())
            continue;
        const auto slash = m->Within.find('/');
        const std::string first = m->Within.substr(0, slash);
        // Within "Videos/sub" splits into first "Videos" and below "sub/". The closing '/' lets
        // below + name form a path whether or not there are folders between.
        const std::string below =
            (slash == std::string::npos ? std::string() : m->Within.substr(slash + 1) + "/");
        std::string name = m->Name;
        std::string root = first;
        // Tries "Videos", "Videos (2)", "Videos (3)" and so on. It ends at the latest at a root
        // with a new tree, which is empty and so meets nothing.
        for (int k = 2;; root = NumberedName(first, k++)) {
            if (taken.count(key(root)))
                continue;
            Tree& tree = trees[key(root)];
            const std::vector<std::string> way = PathsOnTheWay(below + name);
            // Inside another piece, or onto a folder on another's way: it
            // would merge into what it is not.
            bool meets = tree.Ways.count(key(way.back())) != 0;
            for (std::size_t i = 0; i + 1 < way.size(); ++i)
                meets = meets || tree.Pieces.count(key(way[i])) != 0;
            if (meets)
                continue;
            // The same path twice is no reason to leave the root; only the last name is numbered,
            // from the original each time, so "x" gives "x (2)", then "x (3)". Ways is asked as
            // well, since a numbered name may equal a folder on another piece's way.
            for (int j = 2;
                 tree.Pieces.count(key(below + name)) || tree.Ways.count(key(below + name)); ++j)
                name = NumberedName(m->Name, j);
            // The last element of way is left out: it carries the name before numbering and is a
            // piece, not a folder passed through.
            for (std::size_t i = 0; i + 1 < way.size(); ++i)
                tree.Ways.insert(key(way[i]));
            tree.Pieces.insert(key(below + name));
            break;
        }
        const std::string within =
            below.empty() ? root : root + "/" + below.substr(0, below.size() - 1);
        if (root != first || name != m->Name)
            renamed.emplace_back(std::string(m->Path), within + "/" + name);
        m->Within = within;
        m->Name = name;
    }
    // Must come before the whole items are placed: a whole "Videos" beside pieces under "Videos"
    // then becomes "Videos (2)" instead of merging with them. The roots are keys already.
    for (const auto& [root, tree] : trees)
        taken.insert(root);
    // Within of a placed piece is never empty, so the same test as above now picks out just the
    // whole items.
    for (ItemPlace* m : places) {
        if (!m->Refused.empty() || !m->Within.empty())
            continue;
        const std::string own = m->Name;
        for (int k = 2; taken.count(key(m->Name)); ++k)
            m->Name = NumberedName(own, k);
        if (m->Name != own)
            renamed.emplace_back(std::string(m->Path), m->Name);
        taken.insert(key(m->Name));
    }
}

std::vector<std::string> PathsOnTheWay(const std::string& path)
{
    std::vector<std::string> paths;
    for (std::size_t slash = path.find('/'); slash != std::string::npos;
         slash = path.find('/', slash + 1))
        paths.push_back(path.substr(0, slash));
    paths.push_back(path);
    return paths;
}

std::string PathBelowGroup(const ItemPlace& place)
{
    return place.Within.empty() ? place.Name : place.Within + "/" + place.Name;
}

} // namespace sortiva
