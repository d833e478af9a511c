#pragma once
#include <QSharedMemory>
#include <QString>
#include <QSystemSemaphore>

// Makes sure only one instance of the program runs: a named shared-memory segment marks the
// running instance, a named system semaphore serialises the attach, create and detach steps
// between processes. Both names are derived from the window title, so instances whose
// interface languages differ do not see each other.
class SingleInstanceGuard
{
public:
    explicit SingleInstanceGuard(const QString& key);
    ~SingleInstanceGuard();
    SingleInstanceGuard(const SingleInstanceGuard&) = delete;
    SingleInstanceGuard& operator=(const SingleInstanceGuard&) = delete;

    // Lower-case hex SHA-1 of the UTF-8 bytes of key followed by those of suffix.
    static QString MakeKey(const QString& key, const QString& suffix);

    bool OtherInstanceRunning();
    // True when this instance now holds the guard.
    bool Claim();
    void Release();

    QString LockKey() const { return m_lockKey; }
    QString SegmentKey() const { return m_segmentKey; }

private:
    QString m_key;
    QString m_lockKey;
    QString m_segmentKey;
    QSharedMemory m_segment;
    QSystemSemaphore m_lock;
};
