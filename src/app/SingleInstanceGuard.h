#pragma once
#include <QSharedMemory>
#include <QString>
#include <QSystemSemaphore>

// Makes sure only one instance of the program runs: a named shared-memory segment marks the
// running instance, a named system semaphore serialises the attach, create and detach steps
// between processes. Both names are derived from the key text: the program keys it by the window
// title and the user (SessionKey), so instances whose interface languages differ do not see each
// other, and one user's instance neither blocks nor is blocked by another user's.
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

    QString LockKey() const { return m_lockKey; }
    QString SegmentKey() const { return m_segmentKey; }

private:
    // What the segment key leads to. Run with the lock held: a segment left behind by a killed
    // instance (no process attached) is removed on the way.
    enum class Found { Nothing, Held, DeadRemoved };
    Found ClearDeadSegment();
    // Creates the segment, removing every dead segment in the way; run with the lock held.
    bool CreateSegment();

    QString m_key;
    QString m_lockKey;
    QString m_segmentKey;
    QSharedMemory m_segment;
    QSystemSemaphore m_lock;
};
