#include "SmallFilePackages.h"

#include "ItemPreparation.h"

#include <algorithm>
#include <iterator>

namespace sortiva {

namespace {

FileItem PackageEntry(ItemIndex number, ByteCount size)
{
    FileItem entry;
    entry.Id = PackageId(number);
    entry.Size = size;
    entry.Package = number;
    return entry;
}

} // namespace

void MergeSmallFiles(RunState& state)
{
    ItemTable& items = state.Items;
    std::vector<FileItem>& files = state.PackagedFiles;
    const std::size_t count = state.ItemCount;
    std::size_t s = 0;
    while (s < count && items[s].Size > state.MergeLimit)
        ++s;

    // On millions of entries the table is the run's largest allocation, so
    // the files and the packages share it rather than a copy of it: the
    // larger part keeps the table's memory, the smaller part is moved out.
    files.clear();
    ItemTable packages;
    const auto pack = [&](std::vector<FileItem>& small, std::size_t from) {
        ItemIndex p = 1;
        ByteCount t = 0;
        for (std::size_t k = from; k < small.size(); ++k) {
            FileItem& file = small[k];
            file.Package = p;
            t += file.Size;
            if (t > state.MergeLimit) {
                packages.push_back(PackageEntry(p, t - file.Size));
                file.Package = ++p;
                t = file.Size;
            }
        }
        if (from < small.size())
            packages.push_back(PackageEntry(p, t));
    };
    if (s <= count - s) {
        // Mostly small files: they keep the table, the large entries and the
        // packages make a new, short one.
        files.swap(items);
        files.resize(count);
        pack(files, s);
        items.clear();
        items.reserve(s + packages.size());
        std::move(files.begin(), files.begin() + static_cast<std::ptrdiff_t>(s),
                  std::back_inserter(items));
        files.erase(files.begin(), files.begin() + static_cast<std::ptrdiff_t>(s));
    } else {
        files.assign(std::make_move_iterator(items.begin() + static_cast<std::ptrdiff_t>(s)),
                     std::make_move_iterator(items.begin() + static_cast<std::ptrdiff_t>(count)));
        pack(files, 0);
        items.resize(s);
    }
    std::move(packages.begin(), packages.end(), std::back_inserter(items));
    state.ItemCount = static_cast<ItemIndex>(items.size());
    // The large entries stay sorted and are each larger than any package.
    SortBySize(state, s);
}

void SplitPackages(RunState& state)
{
    ItemTable& items = state.Items;
    std::vector<FileItem>& files = state.PackagedFiles;

    std::size_t k = 0;
    while (k < items.size() && items[k].Package == 0)
        ++k;

    // Files of one package stand together, packages in number order: one pass
    // finds where each begins, instead of a scan from the start per package.
    std::vector<std::size_t> start;
    for (std::size_t f = 0; f < files.size(); ++f)
        if (f == 0 || files[f].Package != files[f - 1].Package) {
            start.resize(files[f].Package + 1, files.size());
            start[files[f].Package] = f;
        }

    // Each file takes its package's group; the packages leave the table,
    // the entries after the first package keep their order behind it.
    std::size_t kept = k;
    for (std::size_t e = k; e < items.size(); ++e) {
        FileItem& entry = items[e];
        if (entry.Package == 0) {
            if (e != kept)
                items[kept] = entry;
            ++kept;
            continue;
        }
        for (std::size_t f = start[entry.Package];
             f < files.size() && files[f].Package == entry.Package; ++f) {
            files[f].Group = entry.Group;
            files[f].Package = 0;
        }
    }
    items.resize(kept);

    // The files go between the first entries and the others, into whichever
    // of the two tables has the room, so neither is copied whole.
    const auto k0 = static_cast<std::ptrdiff_t>(k);
    if (items.capacity() >= items.size() + files.size() ||
        files.capacity() < items.size() + files.size()) {
        items.insert(items.begin() + k0, std::make_move_iterator(files.begin()),
                     std::make_move_iterator(files.end()));
    } else {
        files.insert(files.begin(), std::make_move_iterator(items.begin()),
                     std::make_move_iterator(items.begin() + k0));
        files.insert(files.end(), std::make_move_iterator(items.begin() + k0),
                     std::make_move_iterator(items.end()));
        items.swap(files);
    }
    files.clear();
    files.shrink_to_fit();
    state.ItemCount = static_cast<ItemIndex>(items.size());
}

} // namespace sortiva
