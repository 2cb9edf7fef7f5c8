#include "OptionControls.h"

#include "OptionsPanel.h"

#include <QAction>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QSlider>

#include <algorithm>
#include <climits>

namespace sortiva::OptionControls {

namespace {

QString Latin1(std::string_view text)
{
    return QString::fromLatin1(text.data(), static_cast<qsizetype>(text.size()));
}

// A text into its box whole: the box's typing limit (32,767 characters by
// default, 3 for the minutes) would cut a longer one, and the end would
// save it cut.
void SetWhole(QLineEdit* box, const QString& text)
{
    if (text.size() > box->maxLength())
        box->setMaxLength(static_cast<int>(std::min<qsizetype>(text.size(), INT_MAX)));
    box->setText(text);
}

void SelectStored(QButtonGroup* group, int index)
{
    const int last = static_cast<int>(group->buttons().size()) - 1;
    SelectItem(group, index > last ? last : index < -1 ? -1 : index);
}

void SetUnit(QComboBox* list, int index)
{
    list->setCurrentIndex(index >= 0 && index < list->count() ? index : -1);
}

} // namespace

bool IsFrame(const OptionRow& row)
{
    return row.Control == "MainForm";
}

QObject* Find(const QObject* window, const OptionRow& row)
{
    if (row.Control.empty() || IsFrame(row))
        return nullptr;
    return window->findChild<QObject*>(Latin1(row.Control));
}

QVariant Value(const QObject* control)
{
    if (const auto* box = qobject_cast<const QLineEdit*>(control))
        return box->text();
    if (const auto* list = qobject_cast<const QComboBox*>(control))
        return list->currentIndex();
    if (const auto* group = qobject_cast<const QButtonGroup*>(control))
        return group->checkedId();
    if (const auto* slider = qobject_cast<const QSlider*>(control))
        return slider->value();
    if (const auto* check = qobject_cast<const QCheckBox*>(control))
        return check->isChecked() ? 1 : 0;
    if (const auto* action = qobject_cast<const QAction*>(control))
        return action->isChecked() ? 1 : 0;
    return {}; // no control of an option
}

void Apply(QObject* control, const QVariant& value)
{
    if (auto* box = qobject_cast<QLineEdit*>(control)) {
        SetWhole(box, value.toString());
    } else if (auto* list = qobject_cast<QComboBox*>(control)) {
        SetUnit(list, value.toInt());
    } else if (auto* group = qobject_cast<QButtonGroup*>(control)) {
        SelectStored(group, value.toInt());
    } else if (auto* slider = qobject_cast<QSlider*>(control)) {
        slider->setValue(std::clamp(value.toInt(), slider->minimum(), slider->maximum()));
    } else if (auto* check = qobject_cast<QCheckBox*>(control)) {
        // Out of the grey design state for good.
        check->setCheckState(value.toBool() ? Qt::Checked : Qt::Unchecked);
        check->setTristate(false);
    } else if (auto* action = qobject_cast<QAction*>(control)) {
        if (action->isChecked() != value.toBool())
            action->trigger();
    }
}

QVariant Default(const OptionRow& row)
{
    if (row.Default == kHomeFolder)
        return OptionsPanel::DefaultGroupPath();
    OptionValues defaults;
    switch (row.Kind) {
    case OptionKind::Text: return Latin1(row.Default);
    case OptionKind::Integer: return defaults.Integer(row.Id);
    case OptionKind::Boolean: return defaults.Boolean(row.Id);
    }
    return {};
}

OptionValues Snapshot(const QObject* window)
{
    OptionValues values;
    for (const OptionRow& row : OptionTable)
        if (const QObject* control = Find(window, row)) {
            const QVariant value = Value(control);
            values[row.Id] = row.Kind == OptionKind::Text ? value.toString().toStdString()
                                                          : std::to_string(value.toInt());
        }
    return values;
}

void Reset(const QObject* root)
{
    for (const OptionRow& row : OptionTable)
        if (row.Reset)
            if (QObject* control = Find(root, row))
                Apply(control, Default(row));
}

} // namespace sortiva::OptionControls
