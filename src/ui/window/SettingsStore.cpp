#include "SettingsStore.h"

#include "FrameFit.h"
#include "OptionControls.h"
#include "OptionsPanel.h"
#include "OptionTable.h"
#include "Prompts.h"
#include "SettingsFileCopy.h"
#include "SettingsFileScan.h"
#include "WriteProbe.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QRegularExpression>
#include <QScreen>
#include <QSettings>
#include <QTemporaryFile>
#include <QWidget>

#include <algorithm>
#include <filesystem>
#include <limits>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

namespace sortiva {

namespace {

QString Latin1(std::string_view text)
{
    return QString::fromLatin1(text.data(), static_cast<qsizetype>(text.size()));
}

std::string Local(const QString& path)
{
    return QFile::encodeName(path).toStdString();
}

QString FromLocal(const std::string& text)
{
    return QFile::decodeName(QByteArray::fromStdString(text));
}

// The file behind the store as it is now. A store that is not a file (the
// registry on Windows) has none, and only the library's reading counts.
struct StoreFile {
    bool read = false;
    std::string bytes;
    SettingsFileScan scan;
};

StoreFile ReadStoreFile(const QString& path)
{
    StoreFile file;
    QFile f(path);
    if (!QFileInfo(path).isFile() || !f.open(QIODevice::ReadOnly))
        return file;
    const QByteArray bytes = f.readAll();
    if (f.error() != QFileDevice::NoError)
        return file;
    file.read = true;
    file.bytes = bytes.toStdString();
    file.scan = ScanSettingsFile(file.bytes);
    return file;
}

// The settings library's reading of bytes other than the store's own: a
// private temporary file, removed with this object.
class BytesReading {
public:
    explicit BytesReading(const std::string& bytes)
    {
        file_.setFileTemplate(QDir::tempPath() + QStringLiteral("/sortiva-settings-XXXXXX.conf"));
        const auto size = static_cast<qint64>(bytes.size());
        if (file_.open() && file_.write(bytes.data(), size) == size && file_.flush()) {
            file_.close();
            settings_ = std::make_unique<QSettings>(file_.fileName(), QSettings::IniFormat);
        }
    }
    // Null when the temporary file could not be written.
    [[nodiscard]] const QSettings* Settings() const { return settings_.get(); }
    // The library reads the bytes with a format error. It parses sections
    // only when asked for their keys, and reports only then.
    [[nodiscard]] bool Fails() const
    {
        if (!settings_)
            return false;
        (void)settings_->allKeys();
        return settings_->status() == QSettings::FormatError;
    }

private:
    QTemporaryFile file_;
    std::unique_ptr<QSettings> settings_; // goes before the file does
};

// What the loading could not use, for one error box in the file's order.
struct Findings {
    struct Entry {
        int line = 0; // 0 = not of one line, or not a file
        QString text;
    };
    std::vector<Entry> entries;
    bool lost = false; // something the file holds could not be read: it is kept
    void Lost(int line, const QString& text)
    {
        entries.push_back({line, text});
        lost = true;
    }
    void Note(int line, const QString& text) { entries.push_back({line, text}); }
};

// An integer of 32 bits, from any form the store may hold one in. The
// library's own conversion cuts a 64-bit number to its low 32 bits without
// a word, which turns 4294967298 into 2.
std::optional<int> ToInteger(const QVariant& v, QString& why)
{
    constexpr qlonglong low = std::numeric_limits<int>::min();
    constexpr qlonglong high = std::numeric_limits<int>::max();
    bool ok = false;
    qlonglong value = 0;
    switch (v.typeId()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::Long:
    case QMetaType::LongLong:
    case QMetaType::Short:
    case QMetaType::UShort: value = v.toLongLong(&ok); break;
    case QMetaType::ULong:
    case QMetaType::ULongLong: {
        const qulonglong u = v.toULongLong(&ok);
        value = u > qulonglong(high) ? high + 1 : qlonglong(u);
        break;
    }
    case QMetaType::QString: {
        const QString text = v.toString().trimmed();
        value = text.toLongLong(&ok);
        static const QRegularExpression digits(QStringLiteral("^[+-]?[0-9]+$"));
        if (!ok && digits.match(text).hasMatch()) {
            why = QStringLiteral("is beyond the 32-bit integers");
            return std::nullopt;
        }
        break;
    }
    default: break;
    }
    if (!ok) {
        why = QStringLiteral("is not an integer");
        return std::nullopt;
    }
    if (value < low || value > high) {
        why = QStringLiteral("is beyond the 32-bit integers");
        return std::nullopt;
    }
    return static_cast<int>(value);
}

// Reads the stored values; one that cannot be used is reported and absent,
// so that its control keeps its default and the loading goes on.
class Reader {
public:
    Reader(const QSettings& source, const SettingsFileScan& scan, Findings& found)
        : source_(source), scan_(scan), found_(found)
    {
    }

    std::optional<QString> Text(std::string_view name)
    {
        const std::optional<QVariant> v = Value(name);
        if (!v)
            return std::nullopt;
        const bool list =
            v->typeId() == QMetaType::QStringList || v->typeId() == QMetaType::QVariantList;
        if (v->isValid() && !list && v->canConvert<QString>())
            return v->toString();
        Wrong(name, *v,
              list ? QStringLiteral("is a list, not a text") : QStringLiteral("is not a text"));
        return std::nullopt;
    }
    std::optional<int> Integer(std::string_view name)
    {
        const std::optional<QVariant> v = Value(name);
        if (!v)
            return std::nullopt;
        QString why;
        const std::optional<int> value = ToInteger(*v, why);
        if (!value)
            Wrong(name, *v, why);
        return value;
    }
    std::optional<bool> Boolean(std::string_view name)
    {
        const std::optional<int> value = Integer(name); // 1 and 0; any other integer is true
        return value ? std::optional<bool>(*value != 0) : std::nullopt;
    }

    // The value's line in the file; 0 when the store is not a file.
    [[nodiscard]] int Line(std::string_view name) const
    {
        const auto at = scan_.values.find(name);
        return at == scan_.values.end() ? 0 : at->second.line;
    }
    // "line 14, Priority", or the bare name when the store is not a file.
    [[nodiscard]] QString Where(std::string_view name) const
    {
        const int line = Line(name);
        return line == 0 ? Latin1(name) : QStringLiteral("line %1, %2").arg(line).arg(Latin1(name));
    }
    // The value as its row's kind reads it: a QString, an int or a bool.
    std::optional<QVariant> Read(const OptionRow& row)
    {
        switch (row.Kind) {
        case OptionKind::Text:
            if (auto v = Text(row.Stored))
                return QVariant(*v);
            break;
        case OptionKind::Integer:
            if (auto v = Integer(row.Stored))
                return QVariant(*v);
            break;
        case OptionKind::Boolean:
            if (auto v = Boolean(row.Stored))
                return QVariant(*v);
            break;
        }
        return std::nullopt;
    }

private:
    std::optional<QVariant> Value(std::string_view name) const
    {
        if (!source_.contains(Latin1(name)))
            return std::nullopt;
        return source_.value(Latin1(name));
    }
    void Wrong(std::string_view name, const QVariant& v, const QString& why)
    {
        // The value as written in the file, or the library's reading of it.
        const auto at = scan_.values.find(name);
        const QString shown =
            at != scan_.values.end() ? QString::fromStdString(EscapedForMessage(at->second.text))
            : v.canConvert<QStringList>() ? v.toStringList().join(QStringLiteral(", "))
                                          : v.toString();
        found_.Lost(
            Line(name),
            QStringLiteral("%1: \"%2\" %3; the default is kept").arg(Where(name), shown, why));
    }

    const QSettings& source_;
    const SettingsFileScan& scan_;
    Findings& found_;
};

// The available areas of the screens, the primary one first.
QList<QRect> Screens()
{
    QList<QRect> areas;
    const QScreen* primary = QGuiApplication::primaryScreen();
    if (primary)
        areas << primary->availableGeometry();
    for (const QScreen* screen : QGuiApplication::screens())
        if (screen != primary)
            areas << screen->availableGeometry();
    return areas;
}

QString LoadMessage(const QString& path, const StoreFile& file, Findings found,
                    const std::optional<KeptCopy>& copy)
{
    std::stable_sort(found.entries.begin(), found.entries.end(), [](const auto& a, const auto& b) {
        return unsigned(a.line - 1) < unsigned(b.line - 1); // line 0 last
    });
    // A file that is garbage throughout would make a box taller than any screen.
    constexpr qsizetype shown = 20;
    QString text = file.read ? QStringLiteral("The settings in %1 could not all be read:")
                                   .arg(QDir::toNativeSeparators(path))
                             : QStringLiteral("The stored settings could not all be read:");
    const auto count = static_cast<qsizetype>(found.entries.size());
    for (qsizetype i = 0; i < count && i < shown; ++i)
        text += QLatin1Char('\n') + found.entries[std::size_t(i)].text;
    if (count > shown)
        text += QStringLiteral("\n... and %1 more.").arg(count - shown);
    if (copy && copy->error.empty())
        text += QStringLiteral("\nThe file as it was is kept as %1.")
                    .arg(QDir::toNativeSeparators(FromLocal(copy->path)));
    else if (copy)
        text += QStringLiteral("\nThe file as it was could not be kept: %1.")
                    .arg(FromLocal(copy->error));
    return text;
}

void Write(const SettingsStore::Controls& w, QSettings& store)
{
    for (const OptionRow& row : OptionTable) {
        QVariant value;
        switch (row.Id) {
        case Option::Top: value = w.frame->pos().y(); break;
        case Option::Left: value = w.frame->pos().x(); break;
        case Option::Width: value = w.frame->width(); break;
        case Option::Height: value = w.frame->height(); break;
        default:
            if (const QObject* control = OptionControls::Find(w.frame, row))
                value = OptionControls::Value(control);
        }
        store.setValue(Latin1(row.Stored), value);
    }
}

// The settings library says only "access error"; taking its steps again
// finds the system's reason.
QString WhyNotSaved(const QString& path, std::size_t size)
{
    // A link whose target is gone: the system's reason would name the
    // target's folder, or nothing, without saying that a link leads there.
    const QFileInfo info(path);
    if (info.isSymLink() && !info.exists()) {
        const QString target = QDir::toNativeSeparators(info.symLinkTarget());
        const QString folder = QFileInfo(info.symLinkTarget()).absolutePath();
        return QDir(folder).exists()
                   ? QStringLiteral("it is a link to %1, which does not exist and could not be "
                                    "made")
                         .arg(target)
                   : QStringLiteral("it is a link to %1, whose folder %2 does not exist")
                         .arg(target, QDir::toNativeSeparators(folder));
    }
    const std::string why = WhyNotWritable(Local(path), size);
    return why.empty() ? QStringLiteral("writing it failed, and a second try shows no reason")
                       : FromLocal(why);
}

QString SaveFailed(const QString& path, const QString& reason)
{
    return QStringLiteral("The settings could not be saved to %1: %2.")
        .arg(QDir::toNativeSeparators(path), reason);
}

// A size for trying the writing again: the file as it will be, with room.
constexpr std::size_t ProbeSize = 4096;

// The library does not read the file cleanly: merged into it, the library
// would drop what it cannot read, and its status would go on reporting the
// damage it read whether or not the writing worked. So the file is written
// anew under a temporary name and renamed over it, after keeping it beside
// itself when it holds anything that could not be read.
bool SaveAnew(const SettingsStore::Controls& w, const QString& path, const StoreFile& file,
              bool keep)
{
    const KeptCopy copy = keep ? KeepCopyBeside(Local(path), file.bytes) : KeptCopy{};
    if (!copy.error.empty()) {
        w.Report(
            QStringLiteral("The settings were not saved to %1, so as not to lose what it holds "
                           "that could not be read: %2.")
                .arg(QDir::toNativeSeparators(path), FromLocal(copy.error)));
        return false;
    }
    QString target = QFileInfo(path).canonicalFilePath(); // a link to the file stays a link
    if (target.isEmpty())
        target = path;
    QTemporaryFile temporary(target + QStringLiteral(".XXXXXX"));
    QString failure;
    if (!temporary.open()) {
        failure = WhyNotSaved(path, ProbeSize);
    } else {
        temporary.close();
        {
            QSettings fresh(temporary.fileName(), QSettings::IniFormat);
            // The file's other values go along, as the library would keep them.
            const BytesReading old(file.scan.mended);
            if (const QSettings* kept = old.Settings())
                for (const QString& key : kept->allKeys())
                    if (!FindStoredOption(key.toStdString()))
                        fresh.setValue(key, kept->value(key));
            Write(w, fresh);
            fresh.sync();
            if (fresh.status() != QSettings::NoError)
                failure = WhyNotSaved(temporary.fileName(), ProbeSize);
        }
        if (failure.isEmpty()) {
            QFile::setPermissions(temporary.fileName(), QFileInfo(target).permissions());
            std::error_code ec;
            std::filesystem::rename(Local(temporary.fileName()), Local(target), ec);
            if (ec)
                failure = QString::fromStdString(ec.message());
            else
                temporary.setAutoRemove(false);
        }
    }
    if (!failure.isEmpty()) {
        w.Report(SaveFailed(path, failure));
        return false;
    }
    if (copy.made) // damaged while the program ran: the loading could not say so
        w.Report(
            QStringLiteral(
                "The settings file %1 could not be read in full; the file as it was is kept as %2.")
                .arg(QDir::toNativeSeparators(path),
                     QDir::toNativeSeparators(FromLocal(copy.path))));
    return true;
}

} // namespace

namespace SettingsStore {

void Controls::Report(const QString& message) const
{
    prompts->Error(frame, message);
}

void Load(const Controls& w, QSettings& store, const QStringList& alsoUnusable)
{
    OptionsPanel& o = *w.options;
    const QString path = store.fileName();
    const StoreFile file = ReadStoreFile(path);
    Findings found;
    std::vector<SettingsLineFault> lines = file.scan.faults;
    lines.insert(lines.end(), file.scan.repeats.begin(), file.scan.repeats.end());
    for (const SettingsLineFault& f : lines)
        found.Lost(f.line,
                   QStringLiteral("line %1%2: %3")
                       .arg(f.line)
                       .arg(f.name.empty() ? QString()
                                           : QStringLiteral(", ") + QString::fromStdString(f.name),
                            QString::fromStdString(f.what)));

    // Faulty lines are left out of the reading, so that they cost only themselves.
    std::optional<BytesReading> mended;
    const QSettings* source = &store;
    if (file.read && (file.scan.mended != file.bytes || store.status() == QSettings::FormatError)) {
        mended.emplace(file.scan.mended);
        if (mended->Settings())
            source = mended->Settings();
    }
    // What the library still loses of lines found sound.
    for (const auto& [name, at] : file.scan.values)
        if (!source->contains(QString::fromStdString(name)))
            found.Lost(
                at.line,
                QStringLiteral(
                    "line %1, %2: the settings library could not read it; the default is kept")
                    .arg(at.line)
                    .arg(QString::fromStdString(name)));

    Reader read(*source, file.scan, found);
    int left = w.frame->pos().x();
    int top = w.frame->pos().y();
    int width = w.frame->width();
    int height = w.frame->height();
    bool framed = false;
    for (std::size_t i = 0; i < OptionTable.size(); ++i) {
        const OptionRow& row = OptionTable[i];
        if (OptionControls::IsFrame(row)) {
            if (auto v = read.Integer(row.Stored)) {
                framed = true;
                switch (row.Id) {
                case Option::Top: top = *v; break;
                case Option::Left: left = *v; break;
                case Option::Width: width = *v; break;
                default: height = *v; break;
                }
            }
            // A frame larger than the screen costs memory and time at every
            // start (a 32767-pixel window), and one off the screens cannot
            // be reached: it is fitted once all of it is read.
            const bool last =
                i + 1 == OptionTable.size() || !OptionControls::IsFrame(OptionTable[i + 1]);
            if (last && framed) {
                const QRect frame =
                    FitFrame(left, top, width, height, Screens(), w.frame->minimumSize());
                w.frame->move(frame.topLeft());
                w.frame->resize(frame.size());
            }
            continue;
        }
        QObject* control = OptionControls::Find(w.frame, row);
        const std::optional<QVariant> v = control ? read.Read(row) : std::nullopt;
        if (!v)
            continue;
        // What the control's change handler reports (the minutes box, for
        // text that is not an integer) goes into the one box.
        const int line = read.Line(row.Stored);
        const QString where = read.Where(row.Stored);
        auto report = std::exchange(o.ReportError, [&](const QString& m) {
            found.Note(line, where + QStringLiteral(": ") + m);
        });
        OptionControls::Apply(control, *v);
        o.ReportError = std::move(report);
    }

    for (const QString& text : alsoUnusable)
        found.Lost(0, text);
    (void)source->allKeys(); // sections are parsed, and their errors known, only when asked for
    if (source->status() == QSettings::FormatError)
        found.Lost(0, QStringLiteral("the settings library could not read the file in full"));
    if (found.entries.empty())
        return;
    std::optional<KeptCopy> copy;
    if (found.lost && file.read)
        copy = KeepCopyBeside(Local(path), file.bytes);
    w.Report(LoadMessage(path, file, std::move(found), copy));
}

bool Save(const Controls& w, QSettings& store)
{
    const QString path = store.fileName();
    const StoreFile file = ReadStoreFile(path);
    if (file.read) {
        const bool faulty = !file.scan.faults.empty();
        if (faulty || BytesReading(file.bytes).Fails())
            return SaveAnew(w, path, file, faulty || BytesReading(file.scan.mended).Fails());
    }
    Write(w, store);
    store.sync();
    if (store.status() == QSettings::NoError)
        return true;
    w.Report(SaveFailed(path, WhyNotSaved(path, file.bytes.size() + ProbeSize)));
    return false;
}

} // namespace SettingsStore

} // namespace sortiva
