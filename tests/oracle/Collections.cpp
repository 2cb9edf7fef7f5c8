#include "Collections.h"

#include "MediumRules.h"

#include <cmath>
#include <cstdio>
#include <random>

namespace sortiva::reference {

namespace {

class Draw {
public:
    explicit Draw(std::uint64_t seed) : rng_(seed) {}
    ByteCount Between(ByteCount lo, ByteCount hi)
    {
        return std::uniform_int_distribution<ByteCount>(lo, hi)(rng_);
    }
    bool OneIn(unsigned n) { return Between(1, n) == 1; }
    // Evenly over the logarithm of the size.
    ByteCount LogBetween(ByteCount lo, ByteCount hi)
    {
        const double x = std::uniform_real_distribution<double>(
            std::log(static_cast<double>(lo)), std::log(static_cast<double>(hi)))(rng_);
        return static_cast<ByteCount>(std::exp(x));
    }
    // A title of `words` words of 3 to 9 letters.
    std::string Title(int words)
    {
        std::string title;
        for (int w = 0; w < words; ++w) {
            if (w > 0)
                title += ' ';
            const auto letters = static_cast<int>(Between(3, 9));
            for (int l = 0; l < letters; ++l)
                title += static_cast<char>((l == 0 ? 'A' : 'a') + Between(0, 25));
        }
        return title;
    }

private:
    std::mt19937_64 rng_;
};

std::string Numbered(const char* format, unsigned number)
{
    char name[64];
    std::snprintf(name, sizeof name, format, number);
    return name;
}

void Photos(Draw& draw, std::vector<CollectionFile>& files)
{
    const auto jpegs = static_cast<unsigned>(draw.Between(250, 523));
    const auto first = static_cast<unsigned>(draw.Between(1, 8000));
    for (unsigned i = 0; i < jpegs; ++i) {
        files.push_back({Numbered("IMG_%04u.JPG", first + i), draw.Between(1500000, 6800000)});
        if (draw.OneIn(10))
            files.push_back({Numbered("IMG_%04u.XMP", first + i), draw.Between(1000, 40000)});
    }
    const auto videos = static_cast<unsigned>(draw.Between(1, 5));
    for (unsigned i = 0; i < videos; ++i)
        files.push_back(
            {Numbered("VID_20240612_1%05u.mp4", static_cast<unsigned>(draw.Between(0, 99999))),
             draw.Between(50000000, 400000000)});
}

void Music(Draw& draw, std::vector<CollectionFile>& files)
{
    const auto albums = static_cast<int>(draw.Between(8, 32));
    for (int a = 0; a < albums; ++a) {
        const bool flac = !draw.OneIn(3);
        const auto tracks = static_cast<unsigned>(draw.Between(8, 16));
        for (unsigned t = 1; t <= tracks; ++t) {
            const std::string title = draw.Title(static_cast<int>(draw.Between(1, 5)));
            files.push_back(
                {Numbered("%02u - ", t) + title + (flac ? ".flac" : ".mp3"),
                 flac ? draw.Between(15000000, 60000000) : draw.Between(3000000, 12000000)});
        }
        files.push_back({"cover.jpg", draw.Between(80000, 3000000)});
        if (flac) {
            const std::string album = draw.Title(static_cast<int>(draw.Between(1, 4)));
            files.push_back({album + ".cue", draw.Between(1000, 4000)});
            files.push_back({album + ".log", draw.Between(3000, 10000)});
        }
    }
}

void Videos(Draw& draw, std::vector<CollectionFile>& files)
{
    const auto count = static_cast<int>(draw.Between(15, 54));
    for (int v = 0; v < count; ++v) {
        const std::string base = draw.Title(static_cast<int>(draw.Between(1, 4))) + "." +
                                 std::to_string(draw.Between(1970, 2024)) + ".1080p";
        files.push_back({base + ".mkv", draw.LogBetween(200000000, 4400000000)});
        if (draw.OneIn(2))
            files.push_back({base + ".srt", draw.Between(30000, 120000)});
        if (draw.OneIn(3))
            files.push_back({base + ".nfo", draw.Between(1000, 6000)});
        if (draw.OneIn(4))
            files.push_back({base + "-poster.jpg", draw.Between(100000, 500000)});
    }
}

} // namespace

const char* CollectionName(CollectionKind kind)
{
    switch (kind) {
    case CollectionKind::Photos: return "photos";
    case CollectionKind::Music: return "music";
    default: return "videos";
    }
}

std::vector<CollectionFile> MakeCollection(CollectionKind kind, std::uint64_t seed)
{
    Draw draw(seed * 3 + static_cast<std::uint64_t>(kind));
    std::vector<CollectionFile> files;
    switch (kind) {
    case CollectionKind::Photos: Photos(draw, files); break;
    case CollectionKind::Music: Music(draw, files); break;
    default: Videos(draw, files); break;
    }
    return files;
}

CollectionRun RunOnMedium(const std::vector<CollectionFile>& files, const MediumPreset& preset)
{
    CollectionRun run;
    std::vector<std::string> unstorable;
    for (std::size_t i = 0; i < files.size(); ++i) {
        FileItem item;
        // One folder per file, so that names that repeat (cover.jpg) stay
        // apart as they would in their albums.
        std::string path = "/collection/" + std::to_string(i) + "/" + files[i].Name;
        item.Size = FileOnMedium(preset.Figures, files[i].Length, files[i].Name.size());
        if (FileTooLarge(preset.Figures, files[i].Length))
            unstorable.push_back(path);
        item.Id = run.Paths->Add(std::move(path));
        run.Items.push_back(item);
    }
    // The panel's defaults, with the group size in bytes.
    OptionValues values;
    values[Option::GroupSize] = std::to_string(UsableGroupSize(preset.Figures, preset.Capacity));
    values.SetInteger(Option::Unit, 0);
    run.Options = ReadRunOptions(values);
    run.Options.Medium = RulesOfMedium(preset.Figures, *run.Paths, std::move(unstorable));
    return run;
}

} // namespace sortiva::reference
