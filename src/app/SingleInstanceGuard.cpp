#include "SingleInstanceGuard.h"

#include <QCryptographicHash>

#include <unistd.h>

SingleInstanceGuard::SingleInstanceGuard(const QString& key)
    : m_key(key), m_lockKey(MakeKey(key, QStringLiteral("_memLockKey"))),
      m_segmentKey(MakeKey(key, QStringLiteral("_sharedmemKey"))), m_segment(m_segmentKey),
      m_lock(m_lockKey, 1, QSystemSemaphore::Open)
{
}

SingleInstanceGuard::~SingleInstanceGuard()
{
    Release();
}

QString SingleInstanceGuard::MakeKey(const QString& key, const QString& suffix)
{
    QCryptographicHash hash(QCryptographicHash::Sha1);
    hash.addData(key.toUtf8());
    hash.addData(suffix.toUtf8());
    return QString::fromLatin1(hash.result().toHex());
}

QString SingleInstanceGuard::SessionKey(const QString& title, uint userId)
{
    return title + QStringLiteral("_uid%1").arg(userId);
}

QString SingleInstanceGuard::SessionKey(const QString& title)
{
    return SessionKey(title, uint(getuid()));
}

bool SingleInstanceGuard::OtherInstanceRunning()
{
    if (m_segment.isAttached())
        return false;
    m_lock.acquire();
    const bool running = ClearDeadSegment() == Found::Held;
    m_lock.release();
    return running;
}

SingleInstanceGuard::Found SingleInstanceGuard::ClearDeadSegment()
{
    // An instance that was killed leaves its segment behind with no process attached. Attaching
    // and detaching removes such a segment; one still there afterwards is held by a running
    // instance.
    if (!m_segment.attach(QSharedMemory::ReadWrite))
        return Found::Nothing;
    m_segment.detach();
    if (!m_segment.attach(QSharedMemory::ReadWrite))
        return Found::DeadRemoved;
    m_segment.detach();
    return Found::Held;
}

bool SingleInstanceGuard::CreateSegment()
{
    // The segment's system key comes from its key file in the temporary folder. When that file was
    // removed (the folder cleaned) after instances were killed, a new key file can get the key of
    // a dead instance's segment, and the key file made after that one was removed the key of
    // another: each is removed in turn, as long as nobody holds it. Every round removes one, so
    // the bound is only a guard against a system that keeps making them.
    constexpr int kMostDeadSegments = 1024;
    for (int round = 0; round < kMostDeadSegments; ++round) {
        if (m_segment.create(8, QSharedMemory::ReadWrite))
            return true;
        if (m_segment.error() != QSharedMemory::AlreadyExists ||
            ClearDeadSegment() != Found::DeadRemoved)
            return false;
    }
    return false;
}

bool SingleInstanceGuard::Claim()
{
    if (OtherInstanceRunning())
        return false;
    m_lock.acquire();
    const bool created = CreateSegment();
    m_lock.release();
    if (!created) {
        Release();
        return false;
    }
    return true;
}

void SingleInstanceGuard::Release()
{
    m_lock.acquire();
    if (m_segment.isAttached())
        m_segment.detach();
    m_lock.release();
}
