#include "OptionsPanel.h"

#include "Dialogs.h"
#include "KeyFilter.h"
#include "OptionControls.h"
#include "Pictures.h"
#include "Units.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QSlider>
#include <QToolButton>

#include <charconv>

namespace sortiva {

namespace {

QLineEdit* Edit(QWidget* parent, QRect geometry, KeyFilter::Kind kind, char separator)
{
    auto* edit = new QLineEdit(parent);
    edit->setGeometry(geometry);
    edit->installEventFilter(new KeyFilter(kind, separator, edit));
    return edit;
}

QComboBox* UnitList(QWidget* parent, QRect geometry)
{
    auto* list = new QComboBox(parent);
    for (std::string_view name : sortiva::UnitNames)
        list->addItem(QString::fromLatin1(name.data(), static_cast<qsizetype>(name.size())));
    list->setEditable(false);
    list->setGeometry(geometry);
    return list;
}

QLabel* Label(QWidget* parent, const QString& text, QPoint at)
{
    auto* label = new QLabel(text, parent);
    label->move(at);
    label->adjustSize();
    return label;
}

// A radio group: a titled box with its items one below the other.
QButtonGroup* RadioGroup(QWidget* parent, QGroupBox*& box, const QString& title, QRect geometry,
                         const QStringList& items, int firstTop, int step)
{
    box = new QGroupBox(title, parent);
    box->setGeometry(geometry);
    auto* group = new QButtonGroup(box);
    for (int i = 0; i < items.size(); ++i) {
        auto* radio = new QRadioButton(items[i], box);
        radio->move(8, firstTop + i * step);
        radio->adjustSize();
        group->addButton(radio, i);
    }
    // Tab enters the group at its checked item (the first when none is),
    // and the arrows move within it, as in a platform's own radio groups.
    const auto tabStop = [group] {
        const QList<QAbstractButton*> buttons = group->buttons();
        QAbstractButton* stop = group->checkedButton();
        if (!stop && !buttons.isEmpty())
            stop = buttons.front();
        for (QAbstractButton* button : buttons)
            button->setFocusPolicy(button == stop ? Qt::StrongFocus : Qt::ClickFocus);
    };
    tabStop();
    QObject::connect(group, &QButtonGroup::buttonToggled, group, tabStop);
    return group;
}

} // namespace

void SelectItem(QButtonGroup* group, int index)
{
    if (index >= 0 && group->button(index)) {
        group->button(index)->setChecked(true);
        return;
    }
    // No selection: uncheck without the group forcing one back on.
    if (QAbstractButton* checked = group->checkedButton()) {
        group->setExclusive(false);
        checked->setChecked(false);
        group->setExclusive(true);
    }
}

QString OptionsPanel::DefaultGroupPath()
{
#if defined(Q_OS_WIN)
    return QStringLiteral("C:\\"); // the drive the program has always built on
#else
    return QDir::toNativeSeparators(QDir::homePath());
#endif
}

OptionsPanel::OptionsPanel(QWidget* panel, char separator) : QObject(panel)
{
    SpeedButton3 = new QToolButton(panel);
    SpeedButton3->setGeometry(5, 68, 20, 172);
    SpeedButton3->setIconSize({16, 160});
    SpeedButton3->setIcon(QIcon(Pictures::ResetWord({16, 160}, panel->devicePixelRatioF())));
    SpeedButton3->setToolTip(QStringLiteral("Reset the options"));
    connect(SpeedButton3, &QToolButton::clicked, this, &OptionsPanel::ResetOptions);

    const QStringList modes{QStringLiteral("Proportional"), QStringLiteral("Fixed"),
                            QStringLiteral("None")};
    DefAcceptType = RadioGroup(panel, DefAcceptBox, QStringLiteral(" Tolerance limit "),
                               {36, 62, 177, 92}, modes, 19, 25);
    DefAcceptCoef = Edit(panel, {150, 79, 56, 21}, KeyFilter::Decimal, separator);
    DefAcceptSize = Edit(panel, {94, 104, 52, 21}, KeyFilter::Decimal, separator);
    DefAcceptUnit = UnitList(panel, {150, 104, 56, 21});
    DefSmallType = RadioGroup(panel, DefSmallBox, QStringLiteral(" Merging limit "),
                              {223, 62, 177, 92}, modes, 19, 25);
    DefSmallCoef = Edit(panel, {337, 79, 56, 21}, KeyFilter::Decimal, separator);
    DefSmallSize = Edit(panel, {281, 104, 52, 21}, KeyFilter::Decimal, separator);
    DefSmallUnit = UnitList(panel, {337, 104, 56, 21});
    // Once per real change: for the item turned on, or when none is left on.
    connect(DefAcceptType, &QButtonGroup::idToggled, this, [this](int, bool on) {
        if (on || DefAcceptType->checkedId() == -1)
            ModifyAccept();
    });
    connect(DefSmallType, &QButtonGroup::idToggled, this, [this](int, bool on) {
        if (on || DefSmallType->checkedId() == -1)
            ModifySmall();
    });

    DefGroupType =
        RadioGroup(panel, DefGroupBox, QStringLiteral(" Groups building "), {36, 157, 364, 52},
                   {QStringLiteral("Copy"), QStringLiteral("Move")}, 16, 16);
    auto* pathPanel = new QWidget(panel);
    pathPanel->setGeometry(129, 173, 268, 24);
    auto* pathLabel = new QLabel(QStringLiteral("Path"), pathPanel);
    pathLabel->setGeometry(0, 5, 40, 14);
    pathLabel->setAlignment(Qt::AlignRight | Qt::AlignTop);
    DefGroupPath = new QLineEdit(pathPanel);
    DefGroupPath->setGeometry(45, 2, 199, 21);
    SpeedButton1 = new QToolButton(pathPanel);
    SpeedButton1->setText(QStringLiteral("..."));
    QFont bold = SpeedButton1->font();
    bold.setBold(true);
    SpeedButton1->setFont(bold);
    SpeedButton1->setGeometry(246, 2, 17, 21);

    Label3 = Label(panel, QStringLiteral("Thread priority"), {36, 215});
    PriorityLabel = Label(panel, QStringLiteral("(normal)"), {36, 228});
    PriorityTrack = new QSlider(Qt::Horizontal, panel);
    PriorityTrack->setGeometry(120, 216, 92, 24);
    PriorityTrack->setRange(0, 3);
    PriorityTrack->setPageStep(1);
    PriorityTrack->setSingleStep(1);
    PriorityTrack->setTickPosition(QSlider::TicksBelow);
    PriorityTrack->setTickInterval(1);
    PriorityTrack->setValue(1);
    connect(PriorityTrack, &QSlider::valueChanged, this, &OptionsPanel::ModifyPriority);

    DefTimeOut = new QCheckBox(QStringLiteral("Time limited at"), panel);
    DefTimeOut->setGeometry(231, 219, 93, 17);
    DefTimeOut->setTristate(true);
    DefTimeOut->setCheckState(Qt::PartiallyChecked); // the grey design state
    connect(DefTimeOut, &QCheckBox::stateChanged, this, &OptionsPanel::SetTimeOut);
    DefMaxTime = Edit(panel, {327, 218, 28, 21}, KeyFilter::Integer, separator);
    DefMaxTime->setMaxLength(3);
    TimeUnit = Label(panel, QStringLiteral("minutes"), {363, 221});
    connect(DefMaxTime, &QLineEdit::textChanged, this, &OptionsPanel::Spell);
    SplitFolders = new QCheckBox(
        QStringLiteral("Split dropped folders that do not fit, keeping their layout"), panel);
    SplitFolders->setGeometry(36, 245, 364, 17);
    SplitFolders->setToolTip(
        QStringLiteral("A dropped folder larger than the group size stands for its contents, "
                       "level by level, until every piece fits; each piece keeps its path from "
                       "the folder's name on"));

    AskCritical = [panel] { return Dialogs::AskCritical(panel->window()); };
    ReportError = [panel](const QString& message) { Dialogs::ErrorBox(panel->window(), message); };

    // The design names, by which tests find the controls.
    const auto name = [](QObject* object, const char* design) {
        object->setObjectName(QLatin1String(design));
    };
    name(SpeedButton3, "SpeedButton3");
    name(SplitFolders, "SplitFolders");
    name(DefAcceptBox, "DefAcceptBox");
    name(DefAcceptType, "DefAcceptType");
    name(DefAcceptCoef, "DefAcceptCoef");
    name(DefAcceptSize, "DefAcceptSize");
    name(DefAcceptUnit, "DefAcceptUnit");
    name(DefSmallBox, "DefSmallBox");
    name(DefSmallType, "DefSmallType");
    name(DefSmallCoef, "DefSmallCoef");
    name(DefSmallSize, "DefSmallSize");
    name(DefSmallUnit, "DefSmallUnit");
    name(DefGroupBox, "DefGroupBox");
    name(DefGroupType, "DefGroupType");
    name(DefGroupPath, "DefGroupPath");
    name(SpeedButton1, "SpeedButton1");
    name(Label3, "Label3");
    name(PriorityLabel, "PriorityLabel");
    name(PriorityTrack, "PriorityTrack");
    name(DefTimeOut, "DefTimeOut");
    name(DefMaxTime, "DefMaxTime");
    name(TimeUnit, "TimeUnit");
}

void OptionsPanel::ResetOptions()
{
    OptionControls::Reset(parent());
}

namespace {

// First disable the mode's three controls, then enable those of the chosen mode.
void EnableModeControls(const QButtonGroup* mode, QWidget* coef, QWidget* size, QWidget* unit)
{
    for (QWidget* w : {coef, size, unit})
        w->setEnabled(false);
    switch (mode->checkedId()) {
    case ProportionalItem: coef->setEnabled(true); break;
    case FixedItem:
        size->setEnabled(true);
        unit->setEnabled(true);
        break;
    default: break;
    }
}

} // namespace

void OptionsPanel::ModifyAccept()
{
    EnableModeControls(DefAcceptType, DefAcceptCoef, DefAcceptSize, DefAcceptUnit);
}

void OptionsPanel::ModifySmall()
{
    EnableModeControls(DefSmallType, DefSmallCoef, DefSmallSize, DefSmallUnit);
}

void OptionsPanel::ModifyPriority()
{
    if (priorityGuard_)
        return;
    priorityGuard_ = true;
    static const char* const names[] = {"(low)", "(normal)", "(high)", "(critial)"};
    const int position = PriorityTrack->value();
    PriorityLabel->setText(QString::fromLatin1(names[std::clamp(position, 0, 3)]));
    PriorityLabel->adjustSize();
    if (position == 3 && !AskCritical()) {
        PriorityTrack->setValue(1);
        PriorityLabel->setText(QStringLiteral("(normal)"));
        PriorityLabel->adjustSize();
    }
    priorityGuard_ = false;
}

void OptionsPanel::SetTimeOut()
{
    const bool on = DefTimeOut->checkState() == Qt::Checked;
    DefMaxTime->setEnabled(on);
    TimeUnit->setEnabled(on);
}

void OptionsPanel::Spell()
{
    const std::string text = DefMaxTime->text().toStdString();
    if (text.empty()) {
        TimeUnit->setText(QStringLiteral("minute"));
        return;
    }
    std::int32_t value = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (ec != std::errc{} || end != text.data() + text.size()) {
        // Only pasted text gets here: the key filter lets no other through.
        ReportError(QStringLiteral("'%1' is not a valid integer value").arg(DefMaxTime->text()));
        return;
    }
    TimeUnit->setText(value <= 1 ? QStringLiteral("minute") : QStringLiteral("minutes"));
    TimeUnit->adjustSize();
}

} // namespace sortiva
