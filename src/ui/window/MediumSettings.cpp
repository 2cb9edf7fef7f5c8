/*
 * Keeps the chosen medium in the settings store as a preset name plus three byte figures. Loading
 * starts from the named preset, if there is one, lets a complete set of stored figures replace the
 * preset's own, and checks the result. A stored medium that fails on the way yields an empty
 * choice with a problem text, and the store is not touched. Saving such an empty choice would
 * erase the entries, so keepStored has to be set for them to survive.
 */
#include "MediumSettings.h"

#include <QSettings>

#include <optional>

namespace sortiva::MediumSettings {

namespace {

// Clearing goes by this list, so a key added to the writes in Save must be added here too, or it
// outlives its medium.
constexpr const char* Keys[] = {"Medium", "MediumBlock", "MediumEntry", "MediumReserve"};

// A stored figure: absent, or a whole number of bytes.
struct Figure {
    // True with an empty value means the key holds text that is no number, which Load reports; a
    // missing key is no error.
    bool stored = false;
    std::optional<ByteCount> value;
};

Figure ReadFigure(const QSettings& store, const char* name)
{
    Figure figure;
    const QVariant value = store.value(QLatin1String(name));
    if (!value.isValid())
        return figure;
    figure.stored = true;
    bool ok = false;
    // " 2048 " reads as 2048, while "2 KB", "-1" and an empty text leave the value unset.
    const qulonglong number = value.toString().trimmed().toULongLong(&ok);
    if (ok)
        figure.value = number;
    return figure;
}

} // namespace

Loaded Load(QSettings& store)
{
    Loaded loaded;
    const QVariant stored = store.value(QStringLiteral("Medium"));
    const std::string name = stored.toString().toStdString();
    const auto unusable = [&](const QString& why) {
        // A preset may already have been copied in, so it is dropped here.
        loaded.choice = {};
        loaded.problem = why + QStringLiteral("; no medium is in force, and the stored one is "
                                              "left in the file");
        return loaded;
    };
    if (!name.empty()) {
        const MediumPreset* preset = FindMediumPreset(name);
        if (!preset)
            return unusable(QStringLiteral("Medium: \"%1\" is not a medium this release knows")
                                .arg(stored.toString()));
        loaded.choice = ChoiceOfPreset(*preset);
    }
    const Figure block = ReadFigure(store, "MediumBlock");
    const Figure entry = ReadFigure(store, "MediumEntry");
    const Figure reserve = ReadFigure(store, "MediumReserve");
    for (const auto& [figure, key] :
         {std::pair{&block, "MediumBlock"}, std::pair{&entry, "MediumEntry"},
          std::pair{&reserve, "MediumReserve"}})
        if (figure->stored && !figure->value)
            return unusable(
                QStringLiteral("%1: \"%2\" is not a number of bytes")
                    .arg(QLatin1String(key), store.value(QLatin1String(key)).toString()));
    // The figures count only as a set: with block and entry stored but no reserve, both are
    // ignored.
    if (!block.value || !entry.value || !reserve.value)
        return loaded; // a preset's own figures, or no medium
    loaded.choice.Figures.AllocationUnit = *block.value;
    loaded.choice.Figures.EntryOverhead = *entry.value;
    loaded.choice.Figures.Reserve = *reserve.value;
    try {
        CheckMedium(loaded.choice.Figures);
        if (loaded.choice.Capacity != 0)
            (void)UsableGroupSize(loaded.choice.Figures, loaded.choice.Capacity);
    } catch (const MediumError& e) {
        return unusable(QStringLiteral("the stored medium's figures (block %1, entry %2, reserve "
                                       "%3) are no medium: %4")
                            .arg(*block.value)
                            .arg(*entry.value)
                            .arg(*reserve.value)
                            .arg(QString::fromStdString(e.what())));
    }
    return loaded;
}

void Save(QSettings& store, const MediumChoice& choice, bool keepStored)
{
    if (choice.IsNone()) {
        if (keepStored)
            return;
        // No medium leaves the store as a release without media wrote it.
        for (const char* key : Keys)
            store.remove(QLatin1String(key));
        store.sync();
        return;
    }
    store.setValue(QStringLiteral("Medium"), QString::fromStdString(choice.Name));
    // The capacity is not written; Load gets it from the preset found by name.
    store.setValue(QStringLiteral("MediumBlock"), QString::number(choice.Figures.AllocationUnit));
    store.setValue(QStringLiteral("MediumEntry"), QString::number(choice.Figures.EntryOverhead));
    store.setValue(QStringLiteral("MediumReserve"), QString::number(choice.Figures.Reserve));
    store.sync();
}

} // namespace sortiva::MediumSettings
