#pragma once
#include <QString>

#include <functional>

// Makes sure only one instance of the program runs. The running instance holds an exclusive lock
// on a file named by the guard's key in the temporary folder, for as long as it runs. The kernel
// lets go of the lock when the process ends in any way (killed included), so nothing an instance
// leaves behind can block a later start, and there is no second lock that a process killed at the
// wrong moment could leave held: the start takes and tests the lock in one step.
//
// (System V shared memory and semaphores, which Qt's shared-memory guard rests on here, are named
// by 16 bits of a key file's inode: a dead instance's segment survives it, a key file made after
// the folder was cleaned can take over a dead or another title's segment, and a semaphore a
// process was killed holding, or that Qt opened while another process removed it, stays taken
// for good, so that every later start waits for ever.)
//
// The key text is the window title and the user (SessionKey), so that instances whose interface
// languages differ do not see each other, and one user's instance neither blocks nor is blocked
// by another user's.
class SingleInstanceGuard
{
public:
    explicit SingleInstanceGuard(const QString& key);
    ~SingleInstanceGuard();
    SingleInstanceGuard(const SingleInstanceGuard&) = delete;
    SingleInstanceGuard& operator=(const SingleInstanceGuard&) = delete;

    // Lower-case hex SHA-1 of the UTF-8 bytes of key followed by those of suffix.
    static QString MakeKey(const QString& key, const QString& suffix);

    // The key text of one user's instances: the title followed by the user's id. The user's
    // files (settings, tool library, log) are per user, so are the instances that write them.
    static QString SessionKey(const QString& title, uint userId);
    static QString SessionKey(const QString& title); // the user running this process

    bool OtherInstanceRunning();
    // True when this instance now holds the guard.
    bool Claim();
    void Release();

    // The file whose lock marks the running instance (in the temporary folder of the moment).
    QString LockFilePath() const;

    // Called once the lock file is open and again once it is locked, while a claim runs: the
    // tests end a process there, as a kill at that moment would.
    static void SetClaimStepForTesting(std::function<void()> step);

private:
    // Opens the lock file and takes its lock without waiting: the locked file, kHeld when another
    // process holds the lock, kNoLock when the file cannot be made.
    static constexpr int kHeld = -1;
    static constexpr int kNoLock = -2;
    int lockFile() const;

    QString m_segmentKey;
    int m_held = -1; // the locked file while this instance holds the guard
};
