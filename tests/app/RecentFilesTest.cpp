#include "RecentFiles.h"

#include "TempProgramFolder.h"

#include <QAction>
#include <QFile>
#include <QMenu>
#include <QSettings>
#include <QSignalSpy>

#include <functional>

#include <gtest/gtest.h>

namespace {

class RecentFilesTest : public ::testing::Test
{
protected:
    QString Project(const QString& name) { return folder.Write(name + ".vesk", "{}"); }

    // The visible entries' texts, in menu order.
    QStringList Shown() const
    {
        QStringList texts;
        for (QAction* action : recent->Actions()) {
            if (action->isVisible())
                texts << action->text();
        }
        return texts;
    }

    TempProgramFolder folder;
    QMenu fileMenu;
    RecentFiles* recent = new RecentFiles(&fileMenu, QStringLiteral("Recent"));
};

} // namespace

TEST_F(RecentFilesTest, EmptyHistoryShowsNoEntry)
{
    EXPECT_TRUE(Shown().isEmpty());
    ASSERT_EQ(fileMenu.actions().size(), 1);
    EXPECT_EQ(fileMenu.actions()[0]->text(), QStringLiteral("Recent"));
    EXPECT_EQ(fileMenu.actions()[0]->menu(), recent->Menu());
}

TEST_F(RecentFilesTest, SameProjectTwiceKeepsOneNewestEntry)
{
    const QString a = Project("a"), b = Project("b");
    recent->AddRecentFile(a);
    recent->AddRecentFile(b);
    recent->AddRecentFile(a);
    EXPECT_EQ(recent->StoredEntries(), QStringList({b, a}));
    EXPECT_EQ(Shown(), QStringList({"&1 " + a, "&2 " + b}));
}

TEST_F(RecentFilesTest, SixthProjectDropsTheOldest)
{
    QStringList paths;
    for (int i = 0; i < 6; ++i) {
        paths << Project(QStringLiteral("p%1").arg(i));
        recent->AddRecentFile(paths.last());
    }
    EXPECT_EQ(recent->StoredEntries(), paths.mid(1));
    EXPECT_EQ(Shown().size(), 5);
    EXPECT_EQ(Shown().first(), "&1 " + paths[5]);
    EXPECT_EQ(Shown().last(), "&5 " + paths[1]);
}

TEST_F(RecentFilesTest, VanishedFileIsHiddenWithoutGapAndStaysStored)
{
    const QString a = Project("a"), b = Project("b"), c = Project("c");
    for (const QString& p : {a, b, c})
        recent->AddRecentFile(p);
    QFile::remove(b);
    recent->UpdateRecentFileActions();
    EXPECT_EQ(Shown(), QStringList({"&1 " + c, "&2 " + a}));
    EXPECT_EQ(recent->StoredEntries(), QStringList({a, b, c}));
}

// The menu lists the project opened last first, as every program does, whether the history was
// written by this version or an earlier one: the file keeps the order it always had (oldest
// first), so that either version reads what the other wrote.
TEST_F(RecentFilesTest, TheMostRecentProjectIsListedFirstFromAHistoryEitherVersionWrote)
{
    const QString a = Project("a"), b = Project("b"), c = Project("c");
    const struct
    {
        const char* written;
        std::function<void()> write;
    } cases[] = {
        {"by this version",
         [&] {
             for (const QString& p : {a, b, c})
                 recent->AddRecentFile(p);
         }},
        {"by an earlier version",
         [&] {
             folder.Write("history.ini", "[%General]\n1\\history=" + a.toUtf8() +
                                             "\n2\\history=" + b.toUtf8() +
                                             "\n3\\history=" + c.toUtf8() + "\nsize=3\n");
             recent->UpdateRecentFileActions();
         }},
    };
    for (const auto& history : cases) {
        SCOPED_TRACE(history.written);
        QFile::remove(folder.FilePath("history.ini"));
        history.write();
        EXPECT_EQ(Shown(), QStringList({"&1 " + c, "&2 " + b, "&3 " + a}));
        EXPECT_EQ(recent->ShownEntries(), QStringList({c, b, a}));
        // Stored oldest first, as an earlier version reads it.
        const QSettings stored(folder.FilePath("history.ini"), QSettings::IniFormat);
        EXPECT_EQ(stored.value("General/1/history").toString(), a);
        EXPECT_EQ(stored.value("General/3/history").toString(), c);
        // The first entry opens the project opened last.
        QSignalSpy spy(recent, &RecentFiles::openFile);
        recent->Actions()[0]->trigger();
        ASSERT_EQ(spy.count(), 1);
        EXPECT_EQ(spy[0][0].toString(), c);
    }
}

TEST_F(RecentFilesTest, ChosenEntryAsksToOpenItsFile)
{
    const QString a = Project("a");
    recent->AddRecentFile(a);
    QSignalSpy spy(recent, &RecentFiles::openFile);
    recent->Actions()[0]->trigger();
    ASSERT_EQ(spy.count(), 1);
    EXPECT_EQ(spy[0][0].toString(), a);
}

TEST_F(RecentFilesTest, HistoryIsSharedThroughTheFile)
{
    const QString a = Project("a");
    recent->AddRecentFile(a);
    QMenu otherMenu;
    RecentFiles other(&otherMenu, QStringLiteral("Recent"));
    EXPECT_TRUE(other.Actions()[0]->isVisible());
    EXPECT_EQ(other.Actions()[0]->data().toString(), a);
}

// A history file holding a value Qt's reader would take for a serialized object (found by
// fuzzing the settings file, which is read the same way) is cleaned before it is read.
TEST_F(RecentFilesTest, AHistoryWithAValueStoredAsASerializedObjectIsCleaned)
{
    const QString kept = Project("kept");
    folder.Write("history.ini", "[%General]\n1\\history=" + kept.toUtf8() +
                                    "\n2\\history=@Variant(\\0\\0\\0\xa8x7f)\nsize=2\n");
    const QStringList entries = recent->StoredEntries();
    ASSERT_EQ(entries.size(), 2);
    EXPECT_EQ(entries[0], kept);
    EXPECT_TRUE(entries[1].isEmpty());
    EXPECT_TRUE(folder.Exists("history.ini.bak"));
}
