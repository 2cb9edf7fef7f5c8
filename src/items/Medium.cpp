#include "Medium.h"

#include <string>

namespace sortiva {

void CheckMedium(const Medium& medium)
{
    if (medium.AllocationUnit == 0)
        throw MediumError("the allocation unit must be at least 1 byte");
}

ByteCount EntryOnMedium(const Medium& medium, std::size_t nameLength)
{
    if (medium.NameChunk == 0)
        return medium.EntryOverhead;
    const ByteCount chunks = nameLength / medium.NameChunk + (nameLength % medium.NameChunk != 0);
    return SaturatingAdd(medium.EntryOverhead, SaturatingMultiply(chunks, medium.NameOverhead));
}

ByteCount FileOnMedium(const Medium& medium, ByteCount length, std::size_t nameLength)
{
    const ByteCount unit = medium.AllocationUnit == 0 ? 1 : medium.AllocationUnit;
    const ByteCount units = length / unit + (length % unit != 0 ? 1 : 0);
    return SaturatingAdd(SaturatingMultiply(units, unit), EntryOnMedium(medium, nameLength));
}

ByteCount FolderOnMedium(const Medium& medium, std::size_t nameLength)
{
    const ByteCount directory = SaturatingAdd(
        SaturatingMultiply(medium.FolderUnits, medium.AllocationUnit), medium.FolderOverhead);
    return SaturatingAdd(EntryOnMedium(medium, nameLength), directory);
}

ByteCount Base64Decoded(ByteCount capacity, std::uint32_t line)
{
    // A full line holds `bytes` bytes as `line` characters and CR LF; a last,
    // shorter line 4 characters per 3 bytes begun, and CR LF.
    const ByteCount quads = line / 4;
    if (quads == 0)
        return 0;
    const ByteCount bytes = quads * 3;
    const ByteCount full = quads * 4 + 2;
    const ByteCount rest = capacity % full;
    const ByteCount tail = rest >= 6 ? (rest - 2) / 4 * 3 : 0;
    return capacity / full * bytes + tail;
}

ByteCount MediumReserve(const Medium& medium, ByteCount capacity)
{
    ByteCount encoding = 0;
    if (medium.Base64Line != 0) {
        encoding = capacity - Base64Decoded(capacity, medium.Base64Line);
        capacity -= encoding;
    }
    ByteCount tables = 0;
    if (medium.TableBitsPerUnit != 0) {
        const ByteCount unit = medium.AllocationUnit == 0 ? 1 : medium.AllocationUnit;
        // Counting the whole capacity in units, tables included, errs on the
        // safe side by a few entries.
        const ByteCount units = capacity / unit + (capacity % unit != 0 ? 1 : 0);
        const ByteCount bits = SaturatingMultiply(units, medium.TableBitsPerUnit);
        tables = bits / 8 + (bits % 8 != 0 ? 1 : 0);
    }
    const ByteCount units = SaturatingMultiply(medium.ReserveUnits, medium.AllocationUnit);
    return SaturatingAdd(SaturatingAdd(SaturatingAdd(medium.Reserve, units), tables), encoding);
}

ByteCount UsableGroupSize(const Medium& medium, ByteCount capacity)
{
    CheckMedium(medium);
    const ByteCount reserve = MediumReserve(medium, capacity);
    if (reserve >= capacity)
        throw MediumError("the medium keeps " + std::to_string(reserve) +
                          " bytes for itself, which leaves no room in " + std::to_string(capacity) +
                          " bytes");
    return capacity - reserve;
}

bool FileTooLarge(const Medium& medium, ByteCount length)
{
    return medium.MaxFileLength != 0 && length > medium.MaxFileLength;
}

} // namespace sortiva
