#include "FindWidget.h"
#include "MainWindow.h"
#include "OptionControls.h"
#include "OptionsPanel.h"
#include "OptionTable.h"
#include "UiTestHooks.h"

#include <QAction>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QScreen>
#include <QSettings>
#include <QSlider>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

using namespace sortiva;

namespace {

void Store(const std::vector<std::pair<const char*, QVariant>>& values)
{
    QSettings store = MainWindow::Store();
    for (const auto& [name, value] : values)
        store.setValue(QLatin1String(name), value);
    store.sync();
}

QString SettingsPath()
{
    return MainWindow::Store().fileName();
}

void WriteBytes(const QString& path, const QByteArray& bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    ASSERT_EQ(file.write(bytes), bytes.size());
}

QByteArray ReadBytes(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The files beside the settings file, itself included.
QStringList FilesBeside(const QString& path)
{
    return QFileInfo(path).dir().entryList(QDir::Files | QDir::Hidden | QDir::System, QDir::Name);
}

// Each test starts without copies left by another.
void RemoveCopies(const QString& path)
{
    QDir dir = QFileInfo(path).dir();
    for (const QString& name : FilesBeside(path))
        if (name != QFileInfo(path).fileName())
            dir.remove(name);
}

TEST(Settings, FirstStartKeepsTheDefaultsAndTheEndWritesAll22)
{
    {
        MainWindow form;
        EXPECT_FALSE(form.OptionsUnfolded());
        EXPECT_EQ(Find<QComboBox>(form, "CbUnit")->currentText(), QStringLiteral("bytes"));
        EXPECT_EQ(Find<OptionsPanel>(form, "Options")->DefAcceptCoef->text(),
                  QStringLiteral("0.001"));
        EXPECT_EQ(form.width(), 413);
        EXPECT_EQ(form.pos(), QPoint(200, 101));
        EXPECT_TRUE(UiTestHooks::Errors.isEmpty());
    }
    QSettings store = MainWindow::Store();
    const QStringList expected{"GroupSize",  "Unit",        "Options",   "AcceptType", "AcceptCoef",
                               "AcceptSize", "AcceptUnit",  "SmallCoef", "SmallType",  "SmallSize",
                               "SmallUnit",  "Priority",    "Top",       "Left",       "Width",
                               "Height",     "TimeOut",     "MaxTime",   "StayOnTop",  "GroupType",
                               "GroupPath",  "SplitFolders"};
    QStringList keys = store.allKeys();
    keys.sort();
    QStringList sorted = expected;
    sorted.sort();
    EXPECT_EQ(keys, sorted);
    EXPECT_EQ(store.value("Options").toInt(), 0); // booleans as integers
    EXPECT_EQ(store.value("AcceptCoef").toString(), QStringLiteral("0.001"));
    EXPECT_TRUE(UiTestHooks::Errors.isEmpty());
}

TEST(Settings, OnlyGroupSizeAndUnitStored)
{
    Store({{"GroupSize", QStringLiteral("1,44")}, {"Unit", 2}});
    MainWindow form;
    EXPECT_EQ(Find<QLineEdit>(form, "Edit")->text(), QStringLiteral("1,44")); // kept as typed
    EXPECT_EQ(Find<QComboBox>(form, "CbUnit")->currentIndex(), 2);
    EXPECT_EQ(Find<OptionsPanel>(form, "Options")->DefAcceptCoef->text(), QStringLiteral("0.001"));
    EXPECT_EQ(Find<OptionsPanel>(form, "Options")->PriorityTrack->value(), 1);
}

TEST(Settings, RoundTripOfEveryValue)
{
    {
        MainWindow form;
        Find<QLineEdit>(form, "Edit")->setText(QStringLiteral("1,44"));
        Find<QComboBox>(form, "CbUnit")->setCurrentIndex(2);
        Find<QAction>(form, "mnOptions")->trigger();
        SelectItem(Find<OptionsPanel>(form, "Options")->DefAcceptType, 1);
        Find<OptionsPanel>(form, "Options")->DefAcceptSize->setText(QStringLiteral("2,5"));
        Find<OptionsPanel>(form, "Options")->DefSmallUnit->setCurrentIndex(3);
        Find<OptionsPanel>(form, "Options")->PriorityTrack->setValue(2);
        Find<OptionsPanel>(form, "Options")->DefTimeOut->setChecked(true);
        Find<OptionsPanel>(form, "Options")->DefMaxTime->setText(QStringLiteral("12"));
        SelectItem(Find<OptionsPanel>(form, "Options")->DefGroupType, 1);
        Find<OptionsPanel>(form, "Options")->DefGroupPath->setText(QStringLiteral("/media/stick"));
        form.move(150, 40); // a frame that lies on the test screen of 800 x 600
        form.resize(600, 520);
    }
    MainWindow form;
    EXPECT_EQ(Find<QLineEdit>(form, "Edit")->text(), QStringLiteral("1,44"));
    EXPECT_EQ(Find<QComboBox>(form, "CbUnit")->currentIndex(), 2);
    EXPECT_TRUE(form.OptionsUnfolded());
    EXPECT_TRUE(Find<QAction>(form, "mnOptions")->isChecked());
    EXPECT_EQ(Find<OptionsPanel>(form, "Options")->DefAcceptType->checkedId(), 1);
    EXPECT_TRUE(Find<OptionsPanel>(form, "Options")->DefAcceptSize->isEnabled());
    EXPECT_EQ(Find<OptionsPanel>(form, "Options")->DefAcceptSize->text(), QStringLiteral("2,5"));
    EXPECT_EQ(Find<OptionsPanel>(form, "Options")->DefSmallUnit->currentIndex(), 3);
    EXPECT_EQ(Find<OptionsPanel>(form, "Options")->PriorityTrack->value(), 2);
    EXPECT_EQ(Find<OptionsPanel>(form, "Options")->PriorityLabel->text(), QStringLiteral("(high)"));
    EXPECT_TRUE(Find<OptionsPanel>(form, "Options")->DefTimeOut->isChecked());
    EXPECT_TRUE(Find<OptionsPanel>(form, "Options")->DefMaxTime->isEnabled());
    EXPECT_EQ(Find<OptionsPanel>(form, "Options")->TimeUnit->text(), QStringLiteral("minutes"));
    EXPECT_EQ(Find<OptionsPanel>(form, "Options")->DefGroupType->checkedId(), 1);
    EXPECT_EQ(Find<OptionsPanel>(form, "Options")->DefGroupPath->text(),
              QStringLiteral("/media/stick"));
    EXPECT_EQ(form.pos(), QPoint(150, 40));
    EXPECT_EQ(form.size(), QSize(600, 520));
    EXPECT_TRUE(UiTestHooks::Errors.isEmpty());
}

TEST(Settings, OutOfRangeValuesAndTheCriticalQuestion)
{
    Store({{"Unit", 9},
           {"AcceptType", 7},
           {"SmallType", -5},
           {"GroupType", 3},
           {"Priority", 3},
           {"Width", 200},
           {"StayOnTop", 1}});
    UiTestHooks::CriticalAnswer = false;
    MainWindow form;
    EXPECT_EQ(Find<QComboBox>(form, "CbUnit")->currentIndex(), -1);
    EXPECT_EQ(Find<OptionsPanel>(form, "Options")->DefAcceptType->checkedId(),
              2); // above the last: the last
    EXPECT_EQ(Find<OptionsPanel>(form, "Options")->DefSmallType->checkedId(), -1); // below -1: none
    EXPECT_EQ(Find<OptionsPanel>(form, "Options")->DefGroupType->checkedId(), 1);
    EXPECT_EQ(UiTestHooks::CriticalAsked, 1); // asked while loading
    EXPECT_EQ(Find<OptionsPanel>(form, "Options")->PriorityTrack->value(), 1); // answered No
    EXPECT_EQ(form.width(), 413);
    EXPECT_TRUE(Find<QAction>(form, "mnStayOnTop")->isChecked());
    EXPECT_TRUE(UiTestHooks::Errors.isEmpty());
}

// A settings file as a person, an editor or a failing disk may leave it.
// Every value of `Sound` differs from its default, so that a value that did
// not load shows in the file written at the end.
const char* const Sound = "[General]\n" // line 1
                          "GroupSize=650\n"
                          "Unit=2\n"
                          "Options=1\n"
                          "AcceptType=1\n" // line 5
                          "AcceptCoef=0.01\n"
                          "AcceptSize=700\n"
                          "AcceptUnit=2\n"
                          "SmallType=1\n"
                          "SmallCoef=0.002\n" // line 10
                          "SmallSize=40\n"
                          "SmallUnit=0\n"
                          "Priority=2\n"
                          "Top=50\n"
                          "Left=60\n" // line 15
                          "Width=500\n"
                          "Height=400\n"
                          "TimeOut=1\n"
                          "MaxTime=12\n"
                          "StayOnTop=1\n" // line 20
                          "GroupType=1\n"
                          "GroupPath=/data/out\n"
                          "SplitFolders=1\n";

// The values as the end of the program writes them.
std::map<std::string, std::string> SoundValues()
{
    std::map<std::string, std::string> values;
    const QList<QByteArray> lines = QByteArray(Sound).split('\n');
    for (const QByteArray& line : lines)
        if (const qsizetype equals = line.indexOf('='); equals > 0)
            values[line.left(equals).toStdString()] = line.mid(equals + 1).toStdString();
    return values;
}

// The table's default of a row as the store holds it.
std::string StoredDefault(const OptionRow& row)
{
    return row.Default == kHomeFolder ? OptionsPanel::DefaultGroupPath().toStdString()
                                      : std::string(row.Default);
}

// Sound holds every option of the table, none at its default: a row added
// without its line here would go through the store untested.
TEST(Settings, SoundHoldsEveryOptionOfTheTable)
{
    const std::map<std::string, std::string> values = SoundValues();
    EXPECT_EQ(values.size(), OptionTable.size());
    for (const OptionRow& row : OptionTable) {
        const auto at = values.find(std::string(row.Stored));
        ASSERT_NE(at, values.end()) << row.Stored;
        EXPECT_NE(at->second, StoredDefault(row)) << row.Stored;
    }
}

// Each option's control is found by the table's name and holds what the
// store held, which is what Group converts; the frame is the window's.
TEST(Settings, GroupReadsWhatTheStoreHeld)
{
    WriteBytes(SettingsPath(), Sound);
    MainWindow form;
    const std::map<std::string, std::string> stored = SoundValues();
    const OptionValues typed = OptionControls::Snapshot(&form);
    for (const OptionRow& row : OptionTable) {
        if (OptionControls::IsFrame(row))
            continue;
        ASSERT_NE(OptionControls::Find(&form, row), nullptr) << row.Stored;
        EXPECT_EQ(typed[row.Id], stored.at(std::string(row.Stored))) << row.Stored;
    }
    EXPECT_EQ(form.pos(), QPoint(60, 50));
    EXPECT_EQ(form.size(), QSize(500, 400));
    EXPECT_TRUE(UiTestHooks::Errors.isEmpty());
}

// The Reset button, clicked: every option the table marks for it shows its
// default again; the group size, its unit, the fold, the stay-on-top state
// and the frame stay as loaded.
TEST(Settings, ResetRestoresTheTableDefaults)
{
    WriteBytes(SettingsPath(), Sound);
    MainWindow form;
    form.show();
    QTest::mouseClick(Find<QToolButton>(form, "SpeedButton3"), Qt::LeftButton);
    const std::map<std::string, std::string> stored = SoundValues();
    const OptionValues now = OptionControls::Snapshot(&form);
    for (const OptionRow& row : OptionTable) {
        if (!OptionControls::IsFrame(row)) {
            EXPECT_EQ(now[row.Id],
                      row.Reset ? StoredDefault(row) : stored.at(std::string(row.Stored)))
                << row.Stored;
        }
    }
    EXPECT_FALSE(Find<OptionsPanel>(form, "Options")->DefMaxTime->isEnabled()); // its handler ran
    EXPECT_EQ(form.pos(), QPoint(60, 50));
}

struct FileCase {
    const char* label;
    // Each {line, replacement} replaces that whole line of Sound (the
    // replacement may hold several lines); the whole file when line is null.
    std::vector<std::pair<const char*, QByteArray>> damage;
    // Values written at the end that differ from Sound's: a default kept,
    // or a text kept exactly as stored.
    std::map<std::string, std::string> written;
    // Texts the one error box of the loading holds; none = no box.
    std::vector<const char*> reported;
    bool kept; // the file as it was is kept beside it
    // A text kept as stored that the next start reports again.
    bool reportedAgain = false;
    // Values beside the 21 that the end of the program leaves in the file.
    std::map<std::string, std::string> alsoWritten = {};
};

QByteArray Damaged(const FileCase& c)
{
    QByteArray bytes(Sound);
    for (const auto& [line, replacement] : c.damage) {
        if (!line)
            return replacement;
        const QByteArray whole = QByteArray(line) + '\n';
        const qsizetype at = bytes.indexOf(whole);
        EXPECT_GE(at, 0) << line;
        bytes.replace(at, whole.size() - 1, replacement);
    }
    return bytes;
}

class SettingsFile : public ::testing::TestWithParam<FileCase> {
protected:
    void SetUp() override { RemoveCopies(SettingsPath()); }
};

TEST_P(SettingsFile, LoadsEveryReadableValueAndKeepsTheRest)
{
    const FileCase& c = GetParam();
    const QString path = SettingsPath();
    const QByteArray original = Damaged(c);
    WriteBytes(path, original);

    qsizetype boxes = 0;
    {
        MainWindow form;
        boxes = UiTestHooks::Errors.size();
    }
    // The loading reports in one box, and the end of the program, which
    // rewrote the file, reports nothing.
    ASSERT_EQ(UiTestHooks::Errors.size(), boxes) << UiTestHooks::Errors.join('\n').toStdString();
    ASSERT_EQ(boxes, c.reported.empty() ? 0 : 1) << UiTestHooks::Errors.join('\n').toStdString();
    const QString box = UiTestHooks::Errors.value(0);
    for (const char* text : c.reported)
        EXPECT_TRUE(box.contains(QString::fromUtf8(text))) << text << " not in:\n"
                                                           << box.toStdString();

    // The file as it was, byte for byte, and nothing else left beside it.
    const QString copy = path + QStringLiteral(".bak");
    QStringList beside{QFileInfo(path).fileName()};
    if (c.kept) {
        beside << QFileInfo(copy).fileName();
        EXPECT_EQ(ReadBytes(copy), original);
        EXPECT_TRUE(box.contains(copy)) << box.toStdString();
    }
    beside.sort();
    EXPECT_EQ(FilesBeside(path), beside);

    // The values after a bad one survived the end of the program.
    QSettings written(path, QSettings::IniFormat);
    EXPECT_EQ(written.status(), QSettings::NoError);
    std::map<std::string, std::string> expected = SoundValues();
    for (const auto& [name, text] : c.written)
        expected[name] = text;
    for (const auto& [name, text] : expected)
        EXPECT_EQ(written.value(QString::fromStdString(name)).toString().toStdString(), text)
            << name;
    for (const auto& [name, text] : c.alsoWritten)
        EXPECT_EQ(written.value(QString::fromStdString(name)).toString().toStdString(), text)
            << name;
    EXPECT_EQ(written.allKeys().size(), 22 + static_cast<qsizetype>(c.alsoWritten.size()));

    // And they load again without a word.
    UiTestHooks::Errors.clear();
    MainWindow again;
    EXPECT_EQ(Find<OptionsPanel>(again, "Options")->DefGroupPath->text().toStdString(),
              expected["GroupPath"]);
    EXPECT_EQ(UiTestHooks::Errors.size(), c.reportedAgain ? 1 : 0)
        << UiTestHooks::Errors.join('\n').toStdString();
}

const std::string DefaultPath = OptionsPanel::DefaultGroupPath().toStdString();

INSTANTIATE_TEST_SUITE_P(
    Settings, SettingsFile,
    ::testing::Values(
        // Lines the settings library drops, and every line after them with it.
        FileCase{"LoneBracket",
                 {{"Top=50", "[\nTop=50"}},
                 {},
                 {"line 14", "\"[\" names no section"},
                 true},
        FileCase{"EmptySection",
                 {{"Top=50", "[]\nTop=50"}},
                 {},
                 {"line 14", "\"[]\" names no section"},
                 true},
        FileCase{
            "ForeignSection", {{"Top=50", "[Window]\nTop=50"}}, {}, {"line 14", "[Window]"}, true},
        FileCase{"SectionWithoutBracket",
                 {{"[General]", "[General"}},
                 {},
                 {"line 1", "no closing"},
                 true},
        FileCase{"UnclosedQuote",
                 {{"GroupSize=650", "GroupSize=\"650"}},
                 {{"GroupSize", ""}},
                 {"line 2, GroupSize", "quote"},
                 true},
        FileCase{"BackslashAtTheEnd",
                 {{"AcceptCoef=0.01", "AcceptCoef=0.01\\"}},
                 {{"AcceptCoef", "0.001"}},
                 {"line 6, AcceptCoef", "\"\\\""},
                 true},
        FileCase{"TextAfterSemicolon",
                 {{"SmallCoef=0.002", "SmallCoef=0.002;5"}},
                 {{"SmallCoef", "0.0001"}},
                 {"line 10, SmallCoef", "\";\""},
                 true},
        FileCase{"LineWithoutEquals",
                 {{"Unit=2", "garbage\nUnit=2"}},
                 {},
                 {"line 3", "\"garbage\" is not a value"},
                 true},
        FileCase{"NotUtf8",
                 {{"GroupSize=650", "GroupSize=6\xE9"
                                    "50"}},
                 {{"GroupSize", ""}},
                 {"line 2, GroupSize", "UTF-8"},
                 true},
        // Values of the wrong kind: each keeps its default, the rest loads.
        FileCase{"TextUnderInteger",
                 {{"Priority=2", "Priority=high"}},
                 {{"Priority", "1"}},
                 {"line 13, Priority", "\"high\" is not an integer"},
                 true},
        FileCase{"ListUnderInteger",
                 {{"Priority=2", "Priority=1,2"}},
                 {{"Priority", "1"}},
                 {"line 13, Priority", "is not an integer"},
                 true},
        FileCase{"DecimalUnderInteger",
                 {{"Top=50", "Top=1.5"}},
                 {{"Top", "101"}},
                 {"line 14, Top"},
                 true},
        FileCase{"InvalidVariant",
                 {{"Height=400", "Height=@Invalid()"}},
                 {{"Height", "513"}},
                 {"line 17, Height"},
                 true},
        FileCase{"Beyond32BitsWraps",
                 {{"Unit=2", "Unit=4294967298"}},
                 {{"Unit", "0"}},
                 {"line 3, Unit", "\"4294967298\" is beyond the 32-bit integers"},
                 true},
        FileCase{"Beyond32BitsBelow",
                 {{"Width=500", "Width=-2147483649"}},
                 {{"Width", "413"}},
                 {"line 16, Width", "32-bit"},
                 true},
        FileCase{
            "SeveralInOneFile",
            {{"Unit=2", "Unit=x"}, {"Top=50", "[\nTop=50"}, {"Height=400", "Height=99999999999"}},
            {{"Unit", "0"}, {"Height", "513"}},
            {"line 3, Unit", "line 14: \"[\"", "line 18, Height"},
            true},
        // The time limit keeps its text as stored.
        FileCase{"LongMaxTime", {{"MaxTime=12", "MaxTime=1234"}}, {{"MaxTime", "1234"}}, {}, false},
        FileCase{"MaxTimeNotAnInteger",
                 {{"MaxTime=12", "MaxTime=12345x"}},
                 {{"MaxTime", "12345x"}},
                 {"line 19, MaxTime: '12345x' is not a valid integer value"},
                 false,
                 true},
        // Texts beyond the boxes' typing limit of 32,767 characters stay whole.
        FileCase{"LongGroupPath",
                 {{"GroupPath=/data/out", "GroupPath=/" + QByteArray(40000, 'p')}},
                 {{"GroupPath", "/" + std::string(40000, 'p')}},
                 {},
                 false},
        FileCase{"LongGroupSize",
                 {{"GroupSize=650", "GroupSize=" + QByteArray(33000, '7')}},
                 {{"GroupSize", std::string(33000, '7')}},
                 {},
                 false},
        // A stored medium this release cannot use: no medium is in force, the
        // box says why, and the file keeps it for a release that can.
        FileCase{"UnknownMediumPreset",
                 {{"GroupPath=/data/out", "GroupPath=/data/out\nMedium=cd999"}},
                 {},
                 {"Medium: \"cd999\" is not a medium this release knows", "left in the file"},
                 true,
                 true,
                 {{"Medium", "cd999"}}},
        FileCase{"MediumWithAZeroBlock",
                 {{"GroupPath=/data/out", "GroupPath=/data/out\nMediumBlock=0\nMediumEntry=0\n"
                                          "MediumReserve=0"}},
                 {},
                 {"(block 0, entry 0, reserve 0) are no medium"},
                 true,
                 true,
                 {{"MediumBlock", "0"}, {"MediumEntry", "0"}, {"MediumReserve", "0"}}},
        FileCase{"MediumFigureNotANumber",
                 {{"GroupPath=/data/out", "GroupPath=/data/out\nMedium=cd700\nMediumBlock=2k\n"
                                          "MediumEntry=0\nMediumReserve=0"}},
                 {},
                 {"MediumBlock: \"2k\" is not a number of bytes"},
                 true,
                 true,
                 {{"Medium", "cd700"},
                  {"MediumBlock", "2k"},
                  {"MediumEntry", "0"},
                  {"MediumReserve", "0"}}},
        FileCase{"MediumReserveBeyondTheDisc",
                 {{"GroupPath=/data/out", "GroupPath=/data/out\nMedium=cd700\nMediumBlock=2048\n"
                                          "MediumEntry=0\nMediumReserve=999999999999"}},
                 {},
                 {"reserve 999999999999) are no medium"},
                 true,
                 true,
                 {{"Medium", "cd700"},
                  {"MediumBlock", "2048"},
                  {"MediumEntry", "0"},
                  {"MediumReserve", "999999999999"}}},
        // Lines are quoted with their control characters and stray bytes
        // written out, never as they are.
        FileCase{"ControlCharactersQuoted",
                 {{"Unit=2", "gar\x01"
                             "bage\x1b[31m\nUnit=2"}},
                 {},
                 {"line 3: \"gar\\x01bage\\x1B[31m\" is not a value"},
                 true},
        FileCase{"StrayByteQuoted",
                 {{"Unit=2", "caf\xe9\nUnit=2"}},
                 {},
                 {"line 3: \"caf\\xE9\" is not a value"},
                 true},
        FileCase{"ValueWithAControlCharacter",
                 {{"Priority=2", "Priority=\x07"}},
                 {{"Priority", "1"}},
                 {"line 13, Priority: \"\\x07\" is not an integer"},
                 true},
        // Written twice: the last is read, the first is kept beside.
        FileCase{"NameWrittenTwice",
                 {{"Unit=2", "Unit=3\nUnit=2"}},
                 {},
                 {"line 4, Unit", "written again (first on line 3)"},
                 true},
        FileCase{"SectionWrittenTwice",
                 {{"Top=50", "[Window]\nA=1\n[General]\nTop=50"}},
                 {},
                 {"line 16", "the section [General] is written again (first on line 1)"},
                 true,
                 false,
                 {{"Window/A", "1"}}},
        // Sound files in other shapes.
        FileCase{"CommaWithoutQuotes",
                 {{"AcceptSize=700", "AcceptSize=7,5"}},
                 {{"AcceptSize", "7,5"}},
                 {},
                 false},
        FileCase{
            "CrLfMarkAndComments",
            {{nullptr,
              QByteArray("\xEF\xBB\xBF; kept by hand\r\n") +
                  QByteArray(Sound).replace("\n", "\r\n").replace("\nUnit=2", "\n  Unit = 2  ")}},
            {},
            {},
            false}),
    [](const ::testing::TestParamInfo<FileCase>& info) { return std::string(info.param.label); });

TEST(Settings, ACopyAlreadyBesideIsNeverReplaced)
{
    const QString path = SettingsPath();
    RemoveCopies(path);
    const QByteArray earlier("an earlier copy\n");
    WriteBytes(path + QStringLiteral(".bak"), earlier);
    const QByteArray damaged = QByteArray(Sound).replace("Top=50\n", "[\nTop=50\n");
    WriteBytes(path, damaged);
    {
        MainWindow form;
        EXPECT_EQ(form.pos(), QPoint(60, 50));
    }
    ASSERT_EQ(UiTestHooks::Errors.size(), 1);
    EXPECT_TRUE(UiTestHooks::Errors[0].contains(path + QStringLiteral(".bak.2")))
        << UiTestHooks::Errors[0].toStdString();
    EXPECT_EQ(ReadBytes(path + QStringLiteral(".bak")), earlier);
    EXPECT_EQ(ReadBytes(path + QStringLiteral(".bak.2")), damaged);
}

TEST(Settings, AFileDamagedWhileTheProgramRunsIsKeptBeforeTheEndWritesIt)
{
    const QString path = SettingsPath();
    RemoveCopies(path);
    WriteBytes(path, Sound);
    const QByteArray damaged =
        QByteArray(Sound).replace("Top=50\n", "[\nTop=50\nSomethingElse=7\n");
    {
        MainWindow form;
        Find<QLineEdit>(form, "Edit")->setText(QStringLiteral("700"));
        WriteBytes(path, damaged); // another copy of the program, an editor
    }
    ASSERT_EQ(UiTestHooks::Errors.size(), 1);
    EXPECT_TRUE(UiTestHooks::Errors[0].contains(path + QStringLiteral(".bak")))
        << UiTestHooks::Errors[0].toStdString();
    EXPECT_FALSE(UiTestHooks::Errors[0].contains(QStringLiteral("could not be saved")));
    EXPECT_EQ(ReadBytes(path + QStringLiteral(".bak")), damaged);
    QSettings written(path, QSettings::IniFormat);
    EXPECT_EQ(written.status(), QSettings::NoError);
    EXPECT_EQ(written.value("GroupSize").toString(), QStringLiteral("700"));
    EXPECT_EQ(written.value("SomethingElse").toString(),
              QStringLiteral("7")); // another program's value goes along
}

// Settings kept elsewhere (a folder of dotfiles) through a link: the damaged
// file is written anew where the link points, and the link stays.
TEST(Settings, ALinkedDamagedFileIsWrittenThroughTheLink)
{
    const QString path = SettingsPath();
    RemoveCopies(path);
    const QString elsewhere = QFileInfo(path).absolutePath() + QStringLiteral("-dotfiles");
    ASSERT_TRUE(QDir().mkpath(elsewhere));
    const QString target = elsewhere + QStringLiteral("/Sortiva.conf");
    const QByteArray damaged = QByteArray(Sound).replace("Top=50\n", "[\nTop=50\n");
    WriteBytes(target, damaged);
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile::remove(path);
    ASSERT_TRUE(QFile::link(target, path));
    {
        MainWindow form;
        Find<QLineEdit>(form, "Edit")->setText(QStringLiteral("700"));
    }
    EXPECT_EQ(UiTestHooks::Errors.size(), 1); // the loading's, none at the end
    EXPECT_TRUE(QFileInfo(path).isSymLink());
    EXPECT_EQ(ReadBytes(path + QStringLiteral(".bak")), damaged);
    EXPECT_EQ(QSettings(target, QSettings::IniFormat).value("GroupSize").toString(),
              QStringLiteral("700"));
    EXPECT_EQ(QSettings(target, QSettings::IniFormat).value("Top").toString(),
              QStringLiteral("50"));
    QFile::remove(path);
    QDir(elsewhere).removeRecursively();
}

// The stored frame against the available area of the test screen.
struct FrameCase {
    const char* label;
    int left, top, width, height;
    QRect (*expected)(const QRect& screen);
};

class StoredFrame : public ::testing::TestWithParam<FrameCase> {};

TEST_P(StoredFrame, IsFittedToTheScreensPresent)
{
    const FrameCase& c = GetParam();
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    ASSERT_LE(screen.width(), 100000); // the cases below need a screen smaller than that
    Store({{"Left", c.left}, {"Top", c.top}, {"Width", c.width}, {"Height", c.height}});
    const QRect expected = c.expected(screen);
    {
        MainWindow form;
        EXPECT_EQ(QRect(form.pos(), form.size()), expected);
    }
    // What is written at the end is the fitted frame, not the stored one again.
    QSettings store = MainWindow::Store();
    EXPECT_EQ(QRect(store.value("Left").toInt(), store.value("Top").toInt(),
                    store.value("Width").toInt(), store.value("Height").toInt()),
              expected);
    EXPECT_TRUE(UiTestHooks::Errors.isEmpty());
}

INSTANTIATE_TEST_SUITE_P(
    Settings, StoredFrame,
    ::testing::Values(
        FrameCase{"Huge", 100000, 100000, 100000, 100000, [](const QRect& s) { return s; }},
        FrameCase{"AtTheIntegerLimits", -2147483647 - 1, 2147483647, 2147483647, 2147483647,
                  [](const QRect& s) { return s; }},
        FrameCase{
            "OffTheScreen", 5000, 5000, 500, 400,
            [](const QRect& s) { return QRect(s.right() - 499, s.bottom() - 399, 500, 400); }},
        FrameCase{"PartlyOffTheLeft", -100, 10, 500, 400,
                  [](const QRect& s) { return QRect(s.left(), s.top() + 10, 500, 400); }},
        FrameCase{"OnTheScreen", 60, 50, 500, 400,
                  [](const QRect&) { return QRect(60, 50, 500, 400); }},
        FrameCase{"BelowTheMinimumWidth", 60, 50, 200, 400,
                  [](const QRect&) { return QRect(60, 50, 413, 400); }}),
    [](const ::testing::TestParamInfo<FrameCase>& info) { return std::string(info.param.label); });

// The folder of the settings file cannot be made: a file has its name.
class BlockedFolder : public ::testing::Test {
protected:
    void SetUp() override
    {
        folder_ = QFileInfo(SettingsPath()).absolutePath();
        ASSERT_TRUE(QDir(folder_).removeRecursively());
        WriteBytes(folder_, "not a folder");
    }
    void TearDown() override
    {
        QFile::remove(folder_);
        QDir().mkpath(folder_);
    }
    QString folder_;
};

TEST_F(BlockedFolder, TheSaveErrorGivesTheReason)
{
    {
        MainWindow form;
        EXPECT_TRUE(UiTestHooks::Errors.isEmpty()); // nothing stored: nothing to say
    }
    ASSERT_EQ(UiTestHooks::Errors.size(), 1);
    const QString box = UiTestHooks::Errors[0];
    EXPECT_TRUE(box.contains(QStringLiteral("could not be saved to ") + SettingsPath()))
        << box.toStdString();
    EXPECT_TRUE(box.contains(folder_ + QStringLiteral(" is not a folder"))) << box.toStdString();
}

} // namespace

namespace {

// The settings file is a link whose target is gone (a folder of dotfiles
// not mounted, a target removed).
struct DanglingCase {
    const char* label;
    const char* target; // under the test's folder
    bool written;       // the end writes the settings at the target
};

class DanglingLink : public ::testing::TestWithParam<DanglingCase> {};

TEST_P(DanglingLink, TheReasonIsGiven)
{
    const DanglingCase& c = GetParam();
    const QString path = SettingsPath();
    RemoveCopies(path);
    const QString base = QFileInfo(path).absolutePath() + QStringLiteral("-dangling");
    QDir(base).removeRecursively();
    ASSERT_TRUE(QDir().mkpath(base));
    const QString target = base + QLatin1Char('/') + QLatin1String(c.target);
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile::remove(path);
    ASSERT_TRUE(QFile::link(target, path));
    {
        MainWindow form;
        Find<QLineEdit>(form, "Edit")->setText(QStringLiteral("700"));
        EXPECT_TRUE(UiTestHooks::Errors.isEmpty()) << UiTestHooks::Errors.join('\n').toStdString();
    }
    EXPECT_TRUE(QFileInfo(path).isSymLink()); // the link stays a link
    if (c.written) {
        EXPECT_TRUE(UiTestHooks::Errors.isEmpty()) << UiTestHooks::Errors.join('\n').toStdString();
        EXPECT_EQ(QSettings(target, QSettings::IniFormat).value("GroupSize").toString(),
                  QStringLiteral("700"));
    } else {
        ASSERT_EQ(UiTestHooks::Errors.size(), 1);
        const QString box = UiTestHooks::Errors[0];
        EXPECT_TRUE(box.contains(QStringLiteral("could not be saved to ") + path))
            << box.toStdString();
        EXPECT_TRUE(box.contains(QStringLiteral("is a link to ") + target)) << box.toStdString();
        EXPECT_TRUE(box.contains(QStringLiteral("does not exist"))) << box.toStdString();
    }
    QFile::remove(path);
    QDir(base).removeRecursively();
}

INSTANTIATE_TEST_SUITE_P(Settings, DanglingLink,
                         ::testing::Values(DanglingCase{"TargetFileGone", "Sortiva.conf", true},
                                           DanglingCase{"TargetFolderGone",
                                                        "unmounted/Sortiva.conf", false}),
                         [](const ::testing::TestParamInfo<DanglingCase>& info) {
                             return std::string(info.param.label);
                         });

} // namespace
