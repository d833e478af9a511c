#include "SingleInstanceGuard.h"

#include <QDir>
#include <QFile>
#include <QUuid>

#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

namespace {
QString uniqueTitle()
{
    return QStringLiteral("Corvanta test ") + QUuid::createUuid().toString();
}
} // namespace

TEST(SingleInstanceGuard, KeysAreTheSha1OfTitleAndSuffix)
{
    EXPECT_EQ(SingleInstanceGuard::MakeKey("Corvanta", "_memLockKey"),
              QStringLiteral("aadcec6b5000e233f16b5cd05c7944de35c78995"));
    EXPECT_EQ(SingleInstanceGuard::MakeKey("Corvanta", "_sharedmemKey"),
              QStringLiteral("2c0594fd67803e4ee09b12ae8bb46c57131f3590"));
}

TEST(SingleInstanceGuard, SecondGuardOnTheSameTitleIsRefusedUntilTheFirstReleases)
{
    const QString title = uniqueTitle();
    SingleInstanceGuard first(title);
    ASSERT_TRUE(first.Claim());
    {
        SingleInstanceGuard second(title);
        EXPECT_TRUE(second.OtherInstanceRunning());
        EXPECT_FALSE(second.Claim());
    }
    // The refused guard did not disturb the running one.
    SingleInstanceGuard third(title);
    EXPECT_FALSE(third.Claim());
    first.Release();
    EXPECT_TRUE(third.Claim());
}

TEST(SingleInstanceGuard, DifferentTitlesDoNotSeeEachOther)
{
    SingleInstanceGuard english(uniqueTitle());
    SingleInstanceGuard chinese(uniqueTitle());
    EXPECT_TRUE(english.Claim());
    EXPECT_TRUE(chinese.Claim());
}

TEST(SingleInstanceGuard, HolderDoesNotSeeItselfAsAnotherInstance)
{
    SingleInstanceGuard guard(uniqueTitle());
    ASSERT_TRUE(guard.Claim());
    EXPECT_FALSE(guard.OtherInstanceRunning());
}

namespace {

// An instance that ends without releasing the guard, as one that is killed: a child process claims
// it and ends at once. The kernel keeps its segment, with no process attached.
void ClaimAndDieInAChild(const QString& title)
{
    const pid_t child = fork();
    if (child == 0) {
        SingleInstanceGuard dying(title);
        _exit(dying.Claim() ? 0 : 3);
    }
    int status = -1;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the child could not claim";
}

// The temporary folder cleaned after the killed instance: its key files go, the segment stays.
void RemoveKeyFiles()
{
    const QDir temp(QDir::tempPath());
    for (const QString& name :
         temp.entryList({QStringLiteral("qipc_*")}, QDir::Files | QDir::System))
        QFile::remove(temp.filePath(name));
}

} // namespace

TEST(SingleInstanceGuard, AnInstanceKilledWhileHoldingItDoesNotBlockTheNext)
{
    const QString title = uniqueTitle();
    SingleInstanceGuard next(title); // made while the other still ran
    ClaimAndDieInAChild(title);
    EXPECT_FALSE(next.OtherInstanceRunning());
    EXPECT_TRUE(next.Claim());
    // It is held again: another start is refused.
    SingleInstanceGuard another(title);
    EXPECT_FALSE(another.Claim());
}

// Key files are named by the title, but their system key comes from the file's inode, which a
// file made after the folder was cleaned takes over: a later start under any title found the
// killed instance's segment and said another instance was running.
TEST(SingleInstanceGuard, KilledInstancesWhoseKeyFilesWereRemovedBlockNoLaterStart)
{
    for (int round = 0; round < 20; ++round) {
        ClaimAndDieInAChild(uniqueTitle());
        RemoveKeyFiles();
        SingleInstanceGuard later(uniqueTitle());
        ASSERT_TRUE(later.Claim()) << "round " << round;
    }
}
