/*
 * Checks which keys the number boxes let through. CheckFloat and CheckInteger are first called
 * directly with a text and one key, and each verdict is compared with a table. A MainWindow's real
 * edits then get the same kind of keys through QTest, so the last test also covers the link
 * between the filters and the boxes, the caret and the length limit.
 */
#include "KeyFilter.h"
#include "FindWidget.h"
#include "MainWindow.h"
#include "OptionsPanel.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QTest>

#include <gtest/gtest.h>

using namespace sortiva;

namespace {

// One row for either filter: the text already in the box, the key pressed next, and whether that
// key may go in.
struct KeyCase {
    const char* text;
    char16_t key;
    bool passes;
};

TEST(CheckFloat, TriesTheWholeTextWithTheKeyAppended)
{
    const KeyCase cases[] = {
        {"", u'.', true}, // a lone separator reads as 0
        {"", u',', true},       {"0", u'.', true},    {"0", u',', true},
        {"1.5", u',', false}, // a second separator
        {"1.5", u'.', false},   {"1,5", u'.', false}, {"5", u'.', true},
        {"12", u'3', true},     {"", u'7', true},     {"1", u'a', false},
        {"1", u'-', false},     {"", u'+', false},    {"1", u' ', false},
        {"1", u'e', false},    // an exponent is never typed
        {"1", u'\x16', false}, // Ctrl+V
        {"1", u'\x03', false}, // Ctrl+C
        {"", u'\x08', true},   // backspace passes unexamined
        {"1.5", u'\x08', true},
    };
    for (const KeyCase& c : cases)
        EXPECT_EQ(CheckFloat(QString::fromLatin1(c.text), QChar(c.key), '.'), c.passes)
            << "'" << c.text << "' + " << int(c.key);
    // The locale's mark does not matter: either mark is taken.
    EXPECT_TRUE(CheckFloat(QStringLiteral("1"), u',', ','));
    EXPECT_TRUE(CheckFloat(QStringLiteral("1"), u'.', ','));
    // "1," already holds a separator, so the other mark is refused as a second one.
    EXPECT_FALSE(CheckFloat(QStringLiteral("1,"), u'.', ','));
}

TEST(CheckInteger, OnlyDigitsThatStillReadAsAnInteger)
{
    // The last row would make 2147483648, one more than a signed 32-bit integer holds, so a digit
    // can be refused too.
    const KeyCase cases[] = {
        {"", u'5', true},     {"12", u'3', true}, {"", u'.', false},
        {"", u',', false},    {"1", u'-', false}, {"", u'a', false},
        {"5", u'\x08', true}, {"", u' ', false},  {"214748364", u'8', false}, // past 32 bits
    };
    for (const KeyCase& c : cases)
        EXPECT_EQ(CheckInteger(QString::fromLatin1(c.text), QChar(c.key)), c.passes)
            << "'" << c.text << "' + " << int(c.key);
}

TEST(KeyFilter, AppendsForTheTrialWhereverTheCaretIs)
{
    MainWindow form;
    QLineEdit* edit = Find<QLineEdit>(form, "Edit");
    edit->setText(QStringLiteral("5"));
    // With the caret in front, the period lands before the 5 and gives ".5", while the filter
    // tries "5.".
    edit->setCursorPosition(0);
    QTest::keyClick(edit, Qt::Key_Period);
    EXPECT_EQ(edit->text(), QStringLiteral(".5"));

    edit->setText(QStringLiteral("1.5"));
    edit->end(false);
    QTest::keyClick(edit, Qt::Key_Comma);
    QTest::keyClick(edit, Qt::Key_A);
    QTest::keyClick(edit, Qt::Key_Minus);
    EXPECT_EQ(edit->text(), QStringLiteral("1.5"));
    QTest::keyClick(edit, Qt::Key_Backspace);
    EXPECT_EQ(edit->text(), QStringLiteral("1."));

    Find<OptionsPanel>(form, "Options")
        ->DefTimeOut->setChecked(true); // the minutes box is enabled with it
    QLineEdit* minutes = Find<OptionsPanel>(form, "Options")->DefMaxTime;
    minutes->clear();
    // The letter and the period are refused, 1, 2 and 3 fill the box, and 4, 5 and 6 find no room.
    QTest::keyClicks(minutes, QStringLiteral("12a.3456"));
    EXPECT_EQ(minutes->text(), QStringLiteral("123")); // three characters at most
}

} // namespace
