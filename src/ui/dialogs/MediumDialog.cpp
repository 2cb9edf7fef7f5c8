#include "MediumDialog.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QVBoxLayout>

namespace sortiva {

namespace {

// A figure in whole bytes; nothing when the field is empty or beyond 64 bits.
std::optional<ByteCount> Figure(const QLineEdit* field)
{
    bool ok = false;
    const qulonglong value = field->text().toULongLong(&ok);
    if (!ok)
        return std::nullopt;
    return value;
}

} // namespace

MediumDialog::MediumDialog(QWidget* owner, const MediumChoice& current)
    : QDialog(owner), base_(current)
{
    setWindowTitle(tr("Medium"));
    setModal(true);
    auto* layout = new QVBoxLayout(this);

    Presets = new QListWidget(this);
    Presets->addItem(tr("None"));
    for (const MediumPreset& preset : MediumPresets()) {
        auto* item = new QListWidgetItem(
            QString::fromUtf8(preset.DisplayName.data(),
                              static_cast<qsizetype>(preset.DisplayName.size())),
            Presets);
        item->setData(Qt::UserRole,
                      QByteArray(preset.Name.data(), static_cast<qsizetype>(preset.Name.size())));
    }
    layout->addWidget(Presets, 1);

    auto* form = new QFormLayout;
    const auto field = [this, form](const QString& label) {
        auto* edit = new QLineEdit(this);
        // Whole bytes only, up to 19 digits so that every value fits 64 bits.
        edit->setValidator(
            new QRegularExpressionValidator(QRegularExpression("[0-9]{1,19}"), edit));
        auto* row = new QHBoxLayout;
        row->addWidget(edit, 1);
        row->addWidget(new QLabel(tr("bytes"), this));
        form->addRow(label, row);
        connect(edit, &QLineEdit::textEdited, this, &MediumDialog::Check);
        return edit;
    };
    AllocationUnit = field(tr("Allocation unit"));
    EntryOverhead = field(tr("Overhead per entry"));
    Reserve = field(tr("Reserve"));
    layout->addLayout(form);

    Problem = new QLabel(this);
    Problem->setWordWrap(true);
    Problem->setTextFormat(Qt::PlainText);
    layout->addWidget(Problem);

    Buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    connect(Buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(Buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(Buttons);

    // The row of the current choice. Figures of one's own are "None" with
    // figures typed over it; the list always has a current row, or taking
    // the focus would choose its first one.
    int row = 0;
    for (int i = 1; i < Presets->count(); ++i)
        if (Presets->item(i)->data(Qt::UserRole).toByteArray().toStdString() == current.Name)
            row = i;
    Presets->setCurrentRow(row);
    FillFields();
    connect(Presets, &QListWidget::currentRowChanged, this, &MediumDialog::PresetChosen);
    resize(420, 460);
}

std::optional<MediumChoice> MediumDialog::Ask(QWidget* owner, const MediumChoice& current)
{
    MediumDialog dialog(owner, current);
    if (dialog.exec() != QDialog::Accepted)
        return std::nullopt;
    return dialog.Choice();
}

MediumChoice MediumDialog::Choice() const
{
    MediumChoice choice = base_;
    if (const auto unit = Figure(AllocationUnit))
        choice.Figures.AllocationUnit = *unit;
    if (const auto entry = Figure(EntryOverhead))
        choice.Figures.EntryOverhead = *entry;
    if (const auto reserve = Figure(Reserve))
        choice.Figures.Reserve = *reserve;
    return choice;
}

void MediumDialog::PresetChosen()
{
    const int row = Presets->currentRow();
    if (row <= 0) {
        base_ = MediumChoice{};
    } else {
        const auto name = Presets->item(row)->data(Qt::UserRole).toByteArray().toStdString();
        if (const MediumPreset* preset = FindMediumPreset(name))
            base_ = ChoiceOfPreset(*preset);
    }
    FillFields();
}

void MediumDialog::FillFields()
{
    AllocationUnit->setText(QString::number(base_.Figures.AllocationUnit));
    EntryOverhead->setText(QString::number(base_.Figures.EntryOverhead));
    Reserve->setText(QString::number(base_.Figures.Reserve));
    Check();
}

void MediumDialog::Check()
{
    QString problem;
    const auto unit = Figure(AllocationUnit);
    if (!unit || !Figure(EntryOverhead) || !Figure(Reserve)) {
        problem = tr("Each figure is a whole number of bytes.");
    } else if (*unit == 0) {
        problem = tr("The allocation unit must be at least 1 byte.");
    } else if (base_.Capacity != 0) {
        // A preset's capacity: what its reserve leaves must be a group.
        const MediumChoice choice = Choice();
        if (MediumReserve(choice.Figures, choice.Capacity) >= choice.Capacity)
            problem =
                tr("The medium would keep all of its %1 bytes for itself.").arg(choice.Capacity);
    }
    Problem->setText(problem);
    Problem->setVisible(!problem.isEmpty());
    Buttons->button(QDialogButtonBox::Ok)->setEnabled(problem.isEmpty());
}

} // namespace sortiva
