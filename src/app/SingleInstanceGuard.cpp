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
    const bool running = HeldByAnother();
    m_lock.release();
    return running;
}

bool SingleInstanceGuard::HeldByAnother()
{
    // An instance that was killed leaves its segment behind with no process attached. Attaching
    // and detaching removes such a segment; one still there afterwards is held by a running
    // instance.
    if (!m_segment.attach(QSharedMemory::ReadWrite))
        return false;
    m_segment.detach();
    const bool held = m_segment.attach(QSharedMemory::ReadWrite);
    if (held)
        m_segment.detach();
    return held;
}

bool SingleInstanceGuard::Claim()
{
    if (OtherInstanceRunning())
        return false;
    m_lock.acquire();
    bool created = m_segment.create(8, QSharedMemory::ReadWrite);
    // The segment's system key comes from its key file in the temporary folder. When that file was
    // removed (the folder cleaned) after an instance was killed, a new key file can get the same
    // key and find the dead instance's segment: it is removed unless someone holds it.
    if (!created && m_segment.error() == QSharedMemory::AlreadyExists && !HeldByAnother())
        created = m_segment.create(8, QSharedMemory::ReadWrite);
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
