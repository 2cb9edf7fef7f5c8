#include "CliMedium.h"

#include "RunLimits.h"
#include "SizeText.h"

namespace sortiva {

std::optional<MediumChoice> ResolveCliMedium(CliOptions& options)
{
    const bool preset = options.MediumName && *options.MediumName != "none";
    const bool own = options.BlockSize || options.EntryOverhead || options.Reserve;
    if (!preset && !own)
        return std::nullopt;
    MediumChoice choice;
    if (preset)
        choice = ChoiceOfPreset(*FindMediumPreset(*options.MediumName));
    if (options.BlockSize)
        choice.Figures.AllocationUnit = *options.BlockSize;
    if (options.EntryOverhead)
        choice.Figures.EntryOverhead = *options.EntryOverhead;
    if (options.Reserve)
        choice.Figures.Reserve = *options.Reserve;
    if (options.GroupSizeGiven)
        choice.Capacity = ComputeGroupSize(options.Settings);
    ByteCount usable = 0;
    try {
        usable = UsableGroupSize(choice.Figures, choice.Capacity);
    } catch (const MediumError& e) {
        throw UsageError(std::string("medium: ") + e.what());
    }
    options.Settings.GroupSizeText = std::to_string(usable);
    options.Settings.Unit = 0; // bytes
    return choice;
}

std::string MediumListText()
{
    std::string text;
    for (const MediumPreset& preset : MediumPresets()) {
        const Medium& m = preset.Figures;
        const ByteCount usable = UsableGroupSize(m, preset.Capacity);
        std::string entry = std::to_string(m.EntryOverhead) + " bytes";
        if (m.NameChunk != 0 && m.NameOverhead != 0)
            entry += " + " + std::to_string(m.NameOverhead) + " per " +
                     std::to_string(m.NameChunk) + " bytes of name";
        text += std::string(preset.Name) + "\t" + std::string(preset.DisplayName) + "\n";
        text += "    capacity " + std::to_string(preset.Capacity) + " bytes (" +
                SizeToText(preset.Capacity) + "), block " + std::to_string(m.AllocationUnit) +
                " bytes, entry " + entry + "\n";
        text += "    folder " + std::to_string(m.FolderUnits) + " blocks + " +
                std::to_string(m.FolderOverhead) + " bytes, reserve " + std::to_string(m.Reserve) +
                " bytes (" + std::to_string(MediumReserve(m, preset.Capacity)) +
                " in all), group size " + std::to_string(usable) + " bytes (" + SizeToText(usable) +
                ")\n";
        if (m.MaxFileLength != 0)
            text += "    files up to " + std::to_string(m.MaxFileLength) + " bytes\n";
    }
    return text;
}

} // namespace sortiva
