#include "SingleInstanceGuard.h"

#include <QCryptographicHash>

#include <unistd.h>

SingleInstanceGuard::SingleInstanceGuard(const QString& key)
    : m_key(key),
      m_lockKey(MakeKey(key, QStringLiteral("_memLockKey"))),
      m_segmentKey(MakeKey(key, QStringLiteral("_sharedmemKey"))),
      m_segment(m_segmentKey),
      m_lock(m_lockKey, 1, QSystemSemaphore::Open)
{
    // A segment left behind by a crashed instance is cleaned up on Unix when the last handle
    // attached to it detaches: attach and detach once.
    QSharedMemory stale(m_segmentKey);
    stale.attach(QSharedMemory::ReadWrite);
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
    const bool running = m_segment.attach(QSharedMemory::ReadWrite);
    if (running)
        m_segment.detach();
    m_lock.release();
    return running;
}

bool SingleInstanceGuard::Claim()
{
    if (OtherInstanceRunning())
        return false;
    m_lock.acquire();
    const bool created = m_segment.create(8, QSharedMemory::ReadWrite);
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
