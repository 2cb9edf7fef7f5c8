/*
 * Turns a finished run into text, either one JSON object or a readable listing, and sends it piece
 * by piece to an OutputBuffer. Small helpers write the repeated JSON shapes, and the two public
 * writers call them or fill the buffer themselves. The loops over the items build each entry
 * through a raw pointer: Room reserves the space, the writers advance the pointer, and Commit
 * hands back where it ended. Both loops stop early once the output reports failure.
 */
#include "RunReport.h"

#include "JsonText.h"
#include "SizeText.h"

#include <algorithm>
#include <cstring>

namespace sortiva {

namespace {

// Room for a key or punctuation and a number.
constexpr std::size_t kNumberRoom = 64;

// How many items ahead the writers ask for a path's place, then its bytes:
// on two million paths, twice as far as 16 and 8 wrote the listing in a
// tenth less time.
constexpr std::size_t kPlaceAhead = 32;
// An item's place is asked for 32 steps before its turn and its bytes 16 steps before, so the
// first request has 16 steps to take effect before the second.
constexpr std::size_t kBytesAhead = 16;

// Text whose exact bytes nobody needs back: U+FFFD stands for what is not UTF-8.
void AppendText(OutputBuffer& out, std::string_view text)
{
    // WriteJsonString needs a flag to report bad UTF-8 in; it is dropped here, as these texts have
    // no hexadecimal form to fall back on.
    bool valid = true;
    out.Commit(WriteJsonString(out.Room(JsonStringRoom(text.size())), text, valid));
}

// The key is copied as it stands, without escaping, so it must be finished JSON, with any comma,
// brace and colon included. Nothing checks its length: a 64-bit number takes up to 20 digits,
// which leaves 44 of the 64 bytes for the key.
void AppendNumber(OutputBuffer& out, std::string_view key, std::uint64_t value)
{
    char* to = out.Room(kNumberRoom);
    std::memcpy(to, key.data(), key.size());
    out.Commit(WriteNumber(to + key.size(), value));
}

// Items kept under another name, as {"path","name"} pairs; builds and lists share the shape.
void WriteRenamed(OutputBuffer& out,
                  const std::vector<std::pair<std::string, std::string>>& renamed)
{
    // The caller writes the brackets around the pairs, so an empty vector adds nothing and the
    // result is an empty array.
    for (std::size_t i = 0; i < renamed.size(); ++i) {
        out.Append(i > 0 ? ",{\"path\":" : "{\"path\":");
        AppendText(out, renamed[i].first);
        out.Append(",\"name\":");
        AppendText(out, renamed[i].second);
        out.Append("}");
    }
}

// Build and list problems: {"group","path","what"}.
template <typename Problem>
void WriteProblems(OutputBuffer& out, const std::vector<Problem>& problems)
{
    // Serves any type with Group, Path and What members. The brackets are the caller's, and the
    // opening brace travels inside the key given to AppendNumber.
    for (std::size_t i = 0; i < problems.size(); ++i) {
        const Problem& problem = problems[i];
        AppendNumber(out, i > 0 ? ",{\"group\":" : "{\"group\":", problem.Group);
        out.Append(",\"path\":");
        AppendText(out, problem.Path);
        out.Append(",\"what\":");
        AppendText(out, problem.What);
        out.Append("}");
    }
}

// Unlike WriteRenamed and WriteProblems, this writes its own brackets, so callers must not add
// them.
void WriteTexts(OutputBuffer& out, const std::vector<std::string>& texts)
{
    out.Append("[");
    for (std::size_t i = 0; i < texts.size(); ++i) {
        if (i > 0)
            out.Append(",");
        AppendText(out, texts[i]);
    }
    out.Append("]");
}

void WriteBuildJson(OutputBuffer& out, const BuildReport& report)
{
    out.Append("{\"folders\":");
    WriteTexts(out, report.Folders);
    out.Append(",\"renamed\":[");
    WriteRenamed(out, report.Renamed);
    out.Append("],\"problems\":[");
    WriteProblems(out, report.Problems);
    out.Append("],\"notes\":");
    WriteTexts(out, report.Notes);
    out.Append(report.Cancelled ? ",\"cancelled\":true}" : ",\"cancelled\":false}");
}

void WriteListsJson(OutputBuffer& out, const ListReport& report)
{
    out.Append("{\"written\":");
    WriteTexts(out, report.Written);
    out.Append(",\"renamed\":[");
    WriteRenamed(out, report.Renamed);
    out.Append("],\"problems\":[");
    WriteProblems(out, report.Problems);
    out.Append("],\"stale\":");
    WriteTexts(out, report.Stale);
    out.Append("}");
}

// An empty name becomes null rather than an empty string. The figures go out as they are held,
// except reserve_total, which MediumReserve works out from them and the capacity.
void WriteMediumJson(OutputBuffer& out, const MediumChoice& medium)
{
    const Medium& m = medium.Figures;
    out.Append("{\"name\":");
    if (medium.Name.empty())
        out.Append("null");
    else
        AppendText(out, medium.Name);
    AppendNumber(out, ",\"capacity\":", medium.Capacity);
    AppendNumber(out, ",\"allocation_unit\":", m.AllocationUnit);
    AppendNumber(out, ",\"entry_overhead\":", m.EntryOverhead);
    AppendNumber(out, ",\"name_overhead\":", m.NameOverhead);
    AppendNumber(out, ",\"name_chunk\":", m.NameChunk);
    AppendNumber(out, ",\"folder_units\":", m.FolderUnits);
    AppendNumber(out, ",\"folder_overhead\":", m.FolderOverhead);
    AppendNumber(out, ",\"long_name\":", m.LongName);
    AppendNumber(out, ",\"reserve\":", m.Reserve);
    AppendNumber(out, ",\"reserve_units\":", m.ReserveUnits);
    AppendNumber(out, ",\"table_bits_per_unit\":", m.TableBitsPerUnit);
    AppendNumber(out, ",\"max_file_length\":", m.MaxFileLength);
    AppendNumber(out, ",\"root_entries\":", m.RootEntries);
    out.Append(m.FatNames ? ",\"fat_names\":true" : ",\"fat_names\":false");
    AppendNumber(out, ",\"base64_line\":", m.Base64Line);
    AppendNumber(out, ",\"reserve_total\":", MediumReserve(m, medium.Capacity));
    out.Append("}");
}

} // namespace

void WriteRunJson(OutputBuffer& out, const RunResult& result, const std::vector<ResultItem>& items,
                  const PathStore& paths, const RunExtras& extras)
{
    // The object's opening brace is part of this key, so group_size has to stay the first member.
    AppendNumber(out, "{\"group_size\":", result.Limits.GroupSize);
    AppendNumber(out, ",\"lower_bound\":", result.Limits.LowerBound);
    AppendNumber(out, ",\"merge_limit\":", result.Limits.MergeLimit);
    if (extras.Medium) {
        out.Append(",\"medium\":");
        WriteMediumJson(out, *extras.Medium);
    }
    // Lengths given without a medium are ignored, and a medium without lengths leaves "length" out
    // of the items.
    const std::vector<ByteCount>* lengths = extras.Medium ? extras.Lengths : nullptr;

    out.Append(",\"groups\":[");
    bool first = true;
    // A group's number is its index in Nodes, and counting starts at 1, so node 0 is not reported.
    // The comma hangs on `first` and not on the number, because the node for what is not grouped
    // is skipped: if that is node 1, the first entry written is number 2.
    for (std::size_t number = 1; number < result.Tree.Nodes.size(); ++number) {
        if (number == result.NotGroupedNumber)
            continue;
        const GroupTreeNode& node = result.Tree.Nodes[number];
        AppendNumber(out, first ? "{\"number\":" : ",{\"number\":", number);
        first = false;
        AppendNumber(out, ",\"total\":", node.Data);
        out.Append(",\"caption\":");
        AppendText(out, node.Caption);
        out.Append("}");
    }
    out.Append("],\"not_grouped\":");
    // Number 0 means there is no such node; a number past the end of Nodes is also written as
    // null, which keeps the index below in range.
    if (result.NotGroupedNumber > 0 && result.NotGroupedNumber < result.Tree.Nodes.size()) {
        AppendNumber(out, "{\"number\":", result.NotGroupedNumber);
        AppendNumber(out, ",\"total\":", result.Tree.Nodes[result.NotGroupedNumber].Data);
        out.Append("}");
    } else {
        out.Append("null");
    }

    out.Append(",\"items\":[");
    for (std::size_t i = 0; i < items.size() && !out.Failed(); ++i) {
        // The bounds checks keep the look-ahead inside the table. With 100 items, the last place
        // is asked for at i = 67 and the last bytes at i = 83, both for item 99.
        if (i + kPlaceAhead < items.size())
            paths.PrefetchPlace(items[i + kPlaceAhead].Id);
        if (i + kBytesAhead < items.size())
            paths.PrefetchBytes(items[i + kBytesAhead].Id);
        const ResultItem& item = items[i];
        // The path's two pieces straight into the output (PathPieces): as
        // text, then, when it is not UTF-8, as hexadecimal.
        const PathPieces path = paths.Pieces(item.Id);
        // One reservation covers the whole entry, as nothing below checks for space: the path as
        // JSON text, two hexadecimal digits per byte, and 320 bytes for the rest. The keys,
        // quotes, brace and three numbers of up to 20 digits need at most 113 of those. Any new
        // field must be counted here.
        char* to = out.Room(JsonStringRoom(path.Size()) + 2 * path.Size() + 5 * kNumberRoom);
        const std::string_view open = i > 0 ? ",{\"path\":\"" : "{\"path\":\"";
        std::memcpy(to, open.data(), open.size());
        bool valid = true;
        to = WriteJsonText(to + open.size(), path.Head, valid);
        // The same flag goes through both pieces, since bad bytes in either one call for the exact
        // form below.
        to = WriteJsonText(to, path.Rest, valid);
        *to++ = '"';
        if (!valid) {
            constexpr std::string_view hex = ",\"path_hex\":\"";
            std::memcpy(to, hex.data(), hex.size());
            to = WriteHex(to + hex.size(), path.Head);
            to = WriteHex(to, path.Rest);
            *to++ = '"';
        }
        constexpr std::string_view size = ",\"size\":";
        std::memcpy(to, size.data(), size.size());
        to = WriteNumber(to + size.size(), item.Size);
        if (lengths) {
            constexpr std::string_view length = ",\"length\":";
            std::memcpy(to, length.data(), length.size());
            // Lengths are looked up by the item's id in the store, not by its position in `items`,
            // which may be ordered differently. The vector must reach every id listed, as the
            // index is not checked.
            to = WriteNumber(to + length.size(), (*lengths)[item.Id]);
        }
        constexpr std::string_view group = ",\"group\":";
        std::memcpy(to, group.data(), group.size());
        to = WriteNumber(to + group.size(), item.Group);
        *to++ = '}';
        out.Commit(to);
    }
    out.Append("]");
    if (extras.Build) {
        out.Append(",\"build\":");
        WriteBuildJson(out, *extras.Build);
    }
    if (extras.Lists) {
        out.Append(",\"lists\":");
        WriteListsJson(out, *extras.Lists);
    }
    // Both pointers are needed for this member. An empty vector still gives an empty array, while
    // a null pointer leaves the key out.
    if (extras.Medium && extras.MediumProblems) {
        out.Append(",\"medium_problems\":[");
        WriteProblems(out, *extras.MediumProblems);
        out.Append("]");
    }
    out.Append("}\n");
}

void WriteListing(OutputBuffer& out, const RunResult& result, const std::vector<ResultItem>& items,
                  const PathStore& paths, const MediumChoice* medium)
{
    const RunLimits& limits = result.Limits;
    if (medium)
        out.Append("Medium " + (medium->Name.empty() ? std::string("of one's own") : medium->Name) +
                   ": capacity " + std::to_string(medium->Capacity) + " bytes, block " +
                   std::to_string(medium->Figures.AllocationUnit) + " bytes, reserve " +
                   std::to_string(MediumReserve(medium->Figures, medium->Capacity)) +
                   " bytes; sizes on the medium\n");
    // A merge limit of 0 is shown as "off".
    out.Append("Group size " + std::to_string(limits.GroupSize) + " bytes (" +
               SizeToText(limits.GroupSize) + "), accepted from " +
               std::to_string(limits.LowerBound) + " bytes, merging " +
               (limits.MergeLimit ? "files up to " + std::to_string(limits.MergeLimit) + " bytes"
                                  : std::string("off")) +
               "\n");

    // The items come grouped (ResultOrder::ByGroup): each group's run of
    // them is found by walking along.
    const std::size_t nodes = result.Tree.Nodes.size();
    // Shared by all calls of listFiles, so each one resumes where the last stopped. With item
    // groups 1, 1, 3, group 1 takes the first two, group 2 lists nothing, and group 3 takes the
    // third. An item out of order would halt the walk for the groups before its own.
    std::size_t k = 0;
    // Lists the files from k while `inGroup` holds for them.
    const auto listFiles = [&](auto inGroup) {
        for (; k < items.size() && inGroup(items[k].Group) && !out.Failed(); ++k) {
            if (k + kPlaceAhead < items.size())
                paths.PrefetchPlace(items[k + kPlaceAhead].Id);
            if (k + kBytesAhead < items.size())
                paths.PrefetchBytes(items[k + kBytesAhead].Id);
            const ResultItem& item = items[k];
            const std::string size = SizeToText(item.Size);
            const PathPieces path = paths.Pieces(item.Id); // straight into the output
            // The exact size of the line: four spaces, the size text, a tab, the path and a
            // newline. A 6-character size and a 20-byte path make 32 bytes. The path's bytes are
            // copied unchanged, so a change to the layout must change this sum too.
            char* at = out.Room(4 + size.size() + 1 + path.Size() + 1);
            at = std::fill_n(at, 4, ' ');
            at = std::copy(size.begin(), size.end(), at);
            *at++ = '\t';
            at = std::copy(path.Head.begin(), path.Head.end(), at);
            at = std::copy(path.Rest.begin(), path.Rest.end(), at);
            *at++ = '\n';
            out.Commit(at);
        }
    };
    for (std::size_t number = 1; number < nodes; ++number) {
        const GroupTreeNode& node = result.Tree.Nodes[number];
        out.Append("\n");
        out.Append(node.Caption);
        // Here the node for what is not grouped keeps its place among the others and gets its
        // total beside the caption. A MaxFileLength of 0 counts as no limit, so the longer wording
        // appears just when the medium sets one.
        if (number == result.NotGroupedNumber)
            out.Append("  " + SizeToText(node.Data) +
                       (medium && medium->Figures.MaxFileLength != 0
                            ? " (larger than the group size, or holding a file the medium cannot "
                              "hold)"
                            : " (larger than the group size)"));
        out.Append("\n");
        listFiles([number](ItemIndex group) { return group == number; });
    }
    // Items left after the last node belong to none of them. They have to come last in the order:
    // an item of group 0 at the front would stop the walk at once, since the loop above starts at
    // 1.
    const bool loose = k < items.size();
    if (loose) {
        out.Append("\nIn no group\n");
        listFiles([nodes](ItemIndex group) { return !InGroupNode(group, nodes); });
    }
    // Printed when there is neither a node past 0 nor a leftover item; a node without files still
    // shows its caption instead.
    if (nodes <= 1 && !loose)
        out.Append("\nNo items.\n");
}

} // namespace sortiva
