#include "SettingsStore.h"

#include "OptionsPanel.h"
#include "TMainForm.h"

#include <QAction>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QSettings>
#include <QSlider>

#include <charconv>
#include <optional>
#include <stdexcept>

namespace {

// Raised to stop the loading at a bad value.
struct BadValue : std::runtime_error {
    using std::runtime_error::runtime_error;
};

class Reader {
public:
    explicit Reader(QSettings& store) : store_(store) {}

    std::optional<QString> String(const char* name)
    {
        if (!store_.contains(QLatin1String(name)))
            return std::nullopt;
        const QVariant v = store_.value(QLatin1String(name));
        if (!v.canConvert<QString>() || v.userType() == QMetaType::QStringList)
            throw BadValue(std::string("The stored value '") + name + "' is not a text.");
        return v.toString();
    }
    std::optional<int> Integer(const char* name)
    {
        if (!store_.contains(QLatin1String(name)))
            return std::nullopt;
        bool ok = false;
        const int value = store_.value(QLatin1String(name)).toInt(&ok);
        if (!ok)
            throw BadValue(std::string("The stored value '") + name + "' is not an integer.");
        return value;
    }
    std::optional<bool> Boolean(const char* name)
    {
        const auto value = Integer(name); // 1 and 0; any other integer is true
        return value ? std::optional<bool>(*value != 0) : std::nullopt;
    }

private:
    QSettings& store_;
};

// A radio group takes an index above its last item as its last item and one
// below -1 as no selection.
void SelectStored(QButtonGroup* group, int index)
{
    const int last = static_cast<int>(group->buttons().size()) - 1;
    SelectItem(group, index > last ? last : index < -1 ? -1 : index);
}

// A unit list shows no selection for an index outside its items.
void SetUnit(QComboBox* list, int index)
{
    list->setCurrentIndex(index >= 0 && index < list->count() ? index : -1);
}

bool IsInteger(const QString& text)
{
    const std::string s = text.toStdString();
    std::int32_t value = 0;
    const auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), value);
    return ec == std::errc{} && end == s.data() + s.size();
}

} // namespace

namespace SettingsStore {

void Load(TMainForm& form, QSettings& store)
{
    OptionsPanel& o = *form.Options;
    Reader read(store);
    try {
        if (auto v = read.String("GroupSize"))
            form.Edit->setText(*v);
        if (auto v = read.Integer("Unit"))
            SetUnit(form.CbUnit, *v);
        if (auto v = read.Boolean("Options"); v && *v)
            form.mnOptions->trigger(); // folded now: this unfolds
        if (auto v = read.Integer("AcceptType"))
            SelectStored(o.DefAcceptType, *v);
        if (auto v = read.String("AcceptCoef"))
            o.DefAcceptCoef->setText(*v);
        if (auto v = read.String("AcceptSize"))
            o.DefAcceptSize->setText(*v);
        if (auto v = read.Integer("AcceptUnit"))
            SetUnit(o.DefAcceptUnit, *v);
        if (auto v = read.Integer("SmallType"))
            SelectStored(o.DefSmallType, *v);
        if (auto v = read.String("SmallCoef"))
            o.DefSmallCoef->setText(*v);
        if (auto v = read.String("SmallSize"))
            o.DefSmallSize->setText(*v);
        if (auto v = read.Integer("SmallUnit"))
            SetUnit(o.DefSmallUnit, *v);
        if (auto v = read.Integer("Priority"))
            o.PriorityTrack->setValue(std::clamp(*v, 0, 3)); // at 3 the question is asked
        QRect frame(form.pos(), form.size());
        if (auto v = read.Integer("Top"))
            frame.moveTop(*v);
        if (auto v = read.Integer("Left"))
            frame.moveLeft(*v);
        if (auto v = read.Integer("Width"))
            frame.setWidth(std::max(*v, 413));
        if (auto v = read.Integer("Height"))
            frame.setHeight(*v);
        form.move(frame.topLeft());
        form.resize(frame.size());
        if (auto v = read.Boolean("TimeOut"))
            o.DefTimeOut->setChecked(*v);
        if (auto v = read.String("MaxTime")) {
            o.DefMaxTime->setText(*v); // Spell reports text that is not an integer
            if (!v->isEmpty() && !IsInteger(*v))
                return; // and the loading stops there
        }
        if (auto v = read.Boolean("StayOnTop"); v && *v)
            form.mnStayOnTop->trigger();
        if (auto v = read.Integer("GroupType"))
            SelectStored(o.DefGroupType, *v);
        if (auto v = read.String("GroupPath"))
            o.DefGroupPath->setText(*v);
    } catch (const BadValue& e) {
        form.ReportError(QString::fromStdString(e.what()));
    }
}

bool Save(TMainForm& form, QSettings& store)
{
    const OptionsPanel& o = *form.Options;
    const auto put = [&](const char* name, const QVariant& value) { store.setValue(QLatin1String(name), value); };
    put("GroupSize", form.Edit->text());
    put("Unit", form.CbUnit->currentIndex());
    put("Options", form.mnOptions->isChecked() ? 1 : 0);
    put("AcceptType", o.DefAcceptType->checkedId());
    put("AcceptCoef", o.DefAcceptCoef->text());
    put("AcceptSize", o.DefAcceptSize->text());
    put("AcceptUnit", o.DefAcceptUnit->currentIndex());
    put("SmallCoef", o.DefSmallCoef->text());
    put("SmallType", o.DefSmallType->checkedId());
    put("SmallSize", o.DefSmallSize->text());
    put("SmallUnit", o.DefSmallUnit->currentIndex());
    put("Priority", o.PriorityTrack->value());
    put("Top", form.pos().y());
    put("Left", form.pos().x());
    put("Width", form.width());
    put("Height", form.height());
    put("TimeOut", o.DefTimeOut->isChecked() ? 1 : 0);
    put("MaxTime", o.DefMaxTime->text());
    put("StayOnTop", form.mnStayOnTop->isChecked() ? 1 : 0);
    put("GroupType", o.DefGroupType->checkedId());
    put("GroupPath", o.DefGroupPath->text());
    store.sync();
    if (store.status() == QSettings::NoError)
        return true;
    form.ReportError(QStringLiteral("The settings could not be saved to %1.").arg(store.fileName()));
    return false;
}

} // namespace SettingsStore
