#include "SingleInstanceGuard.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QUuid>

#include <csignal>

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
// it and ends at once.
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

// Runs a claim of title in a child process that is ended after a while: a start that waits for
// ever fails the test instead of hanging it. The child's exit code: 0 claimed, 3 refused, 4 the
// claim did not end.
int ClaimInAChild(const QString& title)
{
    const pid_t child = fork();
    if (child == 0) {
        alarm(30);
        signal(SIGALRM, [](int) { _exit(4); });
        SingleInstanceGuard later(title);
        _exit(later.Claim() ? 0 : 3);
    }
    int status = -1;
    if (waitpid(child, &status, 0) != child || !WIFEXITED(status))
        return -1;
    return WEXITSTATUS(status);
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

// The temporary folder cleaned after instances were killed: a key file made again took over the
// system key of a dead instance's segment, or of another, and a later start under any title said
// that another instance was running.
TEST(SingleInstanceGuard, KilledInstancesWhoseFilesWereRemovedBlockNoLaterStart)
{
    for (int round = 0; round < 20; ++round) {
        const QString title = uniqueTitle();
        ClaimAndDieInAChild(title);
        QFile::remove(SingleInstanceGuard(title).LockFilePath());
        SingleInstanceGuard later(uniqueTitle());
        ASSERT_TRUE(later.Claim()) << "round " << round;
        SingleInstanceGuard same(title);
        ASSERT_TRUE(same.Claim()) << "round " << round;
    }
}

// A start killed in the middle of its claim (between the steps that take the guard) left a lock
// taken for good, and every later start waited for it.
TEST(SingleInstanceGuard, AStartKilledInTheMiddleOfItsClaimBlocksNoLaterStart)
{
    for (const int killedAtStep : {1, 2}) {
        SCOPED_TRACE(killedAtStep);
        const QString title = uniqueTitle();
        const pid_t child = fork();
        if (child == 0) {
            int step = 0;
            SingleInstanceGuard::SetClaimStepForTesting([&step, killedAtStep] {
                if (++step == killedAtStep)
                    _exit(0);
            });
            SingleInstanceGuard dying(title);
            dying.Claim();
            _exit(3);
        }
        int status = -1;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "not killed in its claim";
        EXPECT_EQ(ClaimInAChild(title), 0);
    }
}

// The lock file removed (the temporary folder cleaned) while a start had it open: the start
// locks the file the name now gives, so that a later start finds it held.
TEST(SingleInstanceGuard, ALockFileRemovedDuringTheClaimIsTakenAnew)
{
    const QString title = uniqueTitle();
    SingleInstanceGuard first(title);
    int step = 0;
    SingleInstanceGuard::SetClaimStepForTesting([&] {
        if (++step == 2)
            QFile::remove(first.LockFilePath());
    });
    const bool claimed = first.Claim();
    SingleInstanceGuard::SetClaimStepForTesting(nullptr);
    ASSERT_TRUE(claimed);
    EXPECT_GE(step, 4); // taken a second time
    EXPECT_EQ(ClaimInAChild(title), 3);
}

// Another user (or program) may own the name in a shared temporary folder: a link planted there
// is not followed, so the start creates and locks nothing elsewhere, and a name the lock cannot
// be made under does not stop the start with a false "already running".
TEST(SingleInstanceGuard, ALinkOrFolderUnderTheLocksNameIsNeitherFollowedNorTakenForAnInstance)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const QString target = folder.filePath("users_file");
    for (const bool link : {true, false}) {
        SCOPED_TRACE(link ? "link" : "folder");
        const QString title = uniqueTitle();
        SingleInstanceGuard guard(title);
        if (link)
            ASSERT_TRUE(QFile::link(target, guard.LockFilePath()));
        else
            ASSERT_TRUE(QDir().mkpath(guard.LockFilePath()));
        EXPECT_FALSE(guard.OtherInstanceRunning());
        EXPECT_TRUE(guard.Claim());
        EXPECT_FALSE(QFileInfo::exists(target));
        guard.Release();
        if (link)
            QFile::remove(guard.LockFilePath());
        else
            QDir().rmdir(guard.LockFilePath());
    }
}
