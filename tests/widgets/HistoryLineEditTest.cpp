// The command line with its history: de-duplication, completion whatever the letter case, and
// the history menu.
#include "HistoryLineEdit.h"

#include <QAction>
#include <QCompleter>
#include <QMenu>
#include <QSignalSpy>
#include <QStringListModel>

#include <gtest/gtest.h>

namespace {

// Drives the history line through its public accessors: lines go in with AppendHistory, menu
// choices are made by triggering the actions directly, and the results are read back from History,
// the menu and the completer. Two helpers flatten the menu and the completer's matches into string
// lists, so one comparison checks content and order together. Each test builds its own widget and
// shares nothing with the others, but a QApplication must exist before any of them runs.
QStringList MenuTexts(const QMenu* menu)
{
    QStringList texts;
    for (const QAction* action : menu->actions())
        texts << (action->isSeparator() ? QStringLiteral("---") : action->text());
    return texts;
}

// The prefix is set first because it decides the matches; setCurrentRow then returns false past
// the last one, which ends the loop. No match gives an empty list.
QStringList Completions(QCompleter* completer, const QString& prefix)
{
    completer->setCompletionPrefix(prefix);
    QStringList found;
    for (int i = 0; completer->setCurrentRow(i); ++i)
        found << completer->currentCompletion();
    return found;
}

} // namespace

TEST(HistoryLineEdit, StartsWithAnEmptyMenuAndACompleterWithoutModel)
{
    HistoryLineEdit line;
    EXPECT_TRUE(line.History().isEmpty());
    EXPECT_TRUE(line.HistoryMenu()->actions().isEmpty());
    ASSERT_NE(line.completer(), nullptr);
    EXPECT_EQ(line.completer()->model(), nullptr);
    EXPECT_EQ(line.completer()->caseSensitivity(), Qt::CaseInsensitive);
    EXPECT_EQ(line.completer()->completionMode(), QCompleter::UnfilteredPopupCompletion);
    EXPECT_EQ(line.ClearHistoryAction()->text(), QStringLiteral("Clear Histroy"));
}

TEST(HistoryLineEdit, KeepsEachLineOnceComparedCaseSensitively)
{
    HistoryLineEdit line;
    for (const char* entered : {"G0 X10", "M3 S1000", "G0 X10", "", "g0 x10", "M3 S1000"})
        line.AppendHistory(QString::fromLatin1(entered));
    // Repeats keep their first position: the second "M3 S1000" does not move behind "g0 x10",
    // which stays because its case differs. The empty line adds nothing.
    EXPECT_EQ(line.History(), QStringList({"G0 X10", "M3 S1000", "g0 x10"}));
    EXPECT_EQ(MenuTexts(line.HistoryMenu()),
              QStringList({"G0 X10", "M3 S1000", "g0 x10", "---", "Clear Histroy"}));
}

TEST(HistoryLineEdit, CompletesRegardlessOfLetterCase)
{
    HistoryLineEdit line;
    for (const char* entered : {"G0 X10", "g0 x10", "G1 Y5", "M5"})
        line.AppendHistory(QString::fromLatin1(entered));
    ASSERT_NE(line.completer()->model(), nullptr);
    EXPECT_EQ(line.completer()->model()->parent(), &line);
    EXPECT_EQ(Completions(line.completer(), "g0"), QStringList({"G0 X10", "g0 x10"}));
    // "M5" is left out although the popup mode is unfiltered: rows set on the completer count
    // matches only.
    EXPECT_EQ(Completions(line.completer(), "G"), QStringList({"G0 X10", "g0 x10", "G1 Y5"}));
    EXPECT_EQ(Completions(line.completer(), "m"), QStringList({"M5"}));
}

TEST(HistoryLineEdit, ChoosingAnEntryOnlyFillsTheLine)
{
    HistoryLineEdit line;
    line.AppendHistory(QStringLiteral("G0 X10"));
    line.AppendHistory(QStringLiteral("G0 Y20"));
    // The spy must be connected before the trigger, or an emitted signal would go uncounted.
    QSignalSpy returned(&line, &QLineEdit::returnPressed);
    // Index 1 is the second entry; the separator follows at 2.
    line.HistoryMenu()->actions()[1]->trigger();
    EXPECT_EQ(line.text(), QStringLiteral("G0 Y20"));
    EXPECT_EQ(returned.count(), 0);
    EXPECT_EQ(line.History().size(), 2);
}

TEST(HistoryLineEdit, ClearingEmptiesHistoryMenuAndCompletions)
{
    HistoryLineEdit line;
    line.AppendHistory(QStringLiteral("G0 X10"));
    line.ClearHistoryAction()->trigger();
    EXPECT_TRUE(line.History().isEmpty());
    EXPECT_TRUE(line.HistoryMenu()->actions().isEmpty());
    // Once filled, the completer keeps a model with zero rows after clearing, unlike a new line,
    // where it is null.
    ASSERT_NE(line.completer()->model(), nullptr);
    EXPECT_EQ(line.completer()->model()->rowCount(), 0);
    // The history grows again from nothing.
    line.AppendHistory(QStringLiteral("G0 X10"));
    EXPECT_EQ(MenuTexts(line.HistoryMenu()), QStringList({"G0 X10", "---", "Clear Histroy"}));
    EXPECT_EQ(Completions(line.completer(), "g"), QStringList({"G0 X10"}));
}
