#include "MediumSettings.h"

#include <QSettings>

#include <optional>

namespace sortiva::MediumSettings {

namespace {

std::optional<ByteCount> Figure(const QSettings& store, const char* name)
{
    const QVariant value = store.value(QLatin1String(name));
    if (!value.isValid())
        return std::nullopt;
    bool ok = false;
    const qulonglong figure = value.toString().toULongLong(&ok);
    if (!ok)
        return std::nullopt;
    return figure;
}

} // namespace

MediumChoice Load(QSettings& store)
{
    MediumChoice choice;
    const std::string name = store.value(QStringLiteral("Medium")).toString().toStdString();
    if (!name.empty()) {
        const MediumPreset* preset = FindMediumPreset(name);
        if (!preset)
            return {}; // a preset this release does not know: no guessing
        choice = ChoiceOfPreset(*preset);
    }
    const auto block = Figure(store, "MediumBlock");
    const auto entry = Figure(store, "MediumEntry");
    const auto reserve = Figure(store, "MediumReserve");
    if (!block || !entry || !reserve)
        return name.empty() ? MediumChoice{} : choice;
    choice.Figures.AllocationUnit = *block;
    choice.Figures.EntryOverhead = *entry;
    choice.Figures.Reserve = *reserve;
    try {
        CheckMedium(choice.Figures);
        if (choice.Capacity != 0)
            (void)UsableGroupSize(choice.Figures, choice.Capacity);
    } catch (const MediumError&) {
        return {};
    }
    return choice;
}

void Save(QSettings& store, const MediumChoice& choice)
{
    if (choice.IsNone()) {
        // No medium leaves the store as a release without media wrote it.
        for (const char* key : {"Medium", "MediumBlock", "MediumEntry", "MediumReserve"})
            store.remove(QLatin1String(key));
        store.sync();
        return;
    }
    store.setValue(QStringLiteral("Medium"), QString::fromStdString(choice.Name));
    store.setValue(QStringLiteral("MediumBlock"), QString::number(choice.Figures.AllocationUnit));
    store.setValue(QStringLiteral("MediumEntry"), QString::number(choice.Figures.EntryOverhead));
    store.setValue(QStringLiteral("MediumReserve"), QString::number(choice.Figures.Reserve));
    store.sync();
}

} // namespace sortiva::MediumSettings
