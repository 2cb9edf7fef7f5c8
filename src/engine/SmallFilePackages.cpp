#include "SmallFilePackages.h"

#include "ItemPreparation.h"

namespace sortiva {

namespace {

TFileItem PackageEntry(ItemIndex number, ByteCount size)
{
    TFileItem entry;
    entry.Path = std::to_string(number);
    entry.Size = size;
    entry.Package = number;
    return entry;
}

} // namespace

void MergeSmallFiles(RunState& state)
{
    ItemTable& items = state.Items;
    ItemTable& work = state.WorkTable;
    work.clear();
    work.reserve(state.ItemCount);

    std::size_t s = 0;
    while (s < state.ItemCount && items[s].Size > state.MergeLimit)
        work.push_back(std::move(items[s++]));

    state.PackagedFiles.clear();
    state.PackagedFiles.reserve(state.ItemCount - s);
    ItemIndex p = 1;
    ByteCount t = 0;
    for (std::size_t k = s; k < state.ItemCount; ++k) {
        TFileItem& file = state.PackagedFiles.emplace_back(std::move(items[k]));
        file.Package = p;
        t += file.Size;
        if (t > state.MergeLimit) {
            work.push_back(PackageEntry(p, t - file.Size));
            file.Package = ++p;
            t = file.Size;
        }
    }
    if (s < state.ItemCount)
        work.push_back(PackageEntry(p, t));

    items = std::move(work);
    work.clear();
    state.ItemCount = static_cast<ItemIndex>(items.size());
    // The large entries stay sorted and are each larger than any package.
    SortBySize(state, s);
}

void SplitPackages(RunState& state)
{
    ItemTable& items = state.Items;
    ItemTable& work = state.WorkTable;
    work.clear();
    work.reserve(items.size() + state.PackagedFiles.size());

    std::size_t k = 0;
    while (k < items.size() && items[k].Package == 0)
        work.push_back(std::move(items[k++]));

    // Files of one package stand together, packages in number order: one pass
    // finds where each begins, instead of a scan from the start per package.
    std::vector<TFileItem>& files = state.PackagedFiles;
    std::vector<std::size_t> start;
    for (std::size_t f = 0; f < files.size(); ++f)
        if (f == 0 || files[f].Package != files[f - 1].Package) {
            start.resize(files[f].Package + 1, files.size());
            start[files[f].Package] = f;
        }

    const std::size_t base = work.size();
    work.resize(base + files.size());
    ItemTable others;
    for (; k < items.size(); ++k) {
        TFileItem& entry = items[k];
        if (entry.Package == 0) {
            others.push_back(std::move(entry));
            continue;
        }
        for (std::size_t f = start[entry.Package];
             f < files.size() && files[f].Package == entry.Package; ++f) {
            TFileItem& file = work[base + f];
            file = std::move(files[f]);
            file.Group = entry.Group;
            file.Package = 0;
        }
    }
    for (TFileItem& entry : others)
        work.push_back(std::move(entry));

    files.clear();
    items = std::move(work);
    work.clear();
    state.ItemCount = static_cast<ItemIndex>(items.size());
}

} // namespace sortiva
