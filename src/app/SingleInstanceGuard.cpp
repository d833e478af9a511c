#include "SingleInstanceGuard.h"

#include <QCryptographicHash>
#include <QDebug>
#include <QDir>
#include <QFile>

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

std::function<void()>& claimStep()
{
    static std::function<void()> step;
    return step;
}

void runClaimStep()
{
    if (claimStep())
        claimStep()();
}

// Whether the open file is still the one its path names: a file removed (the temporary folder
// cleaned) or replaced between its opening and its lock is no guard any more.
bool stillNamedBy(int fd, const QByteArray& path)
{
    struct stat opened {};
    struct stat named {};
    return fstat(fd, &opened) == 0 && stat(path.constData(), &named) == 0 &&
           opened.st_dev == named.st_dev && opened.st_ino == named.st_ino;
}

} // namespace

SingleInstanceGuard::SingleInstanceGuard(const QString& key)
    : m_segmentKey(MakeKey(key, QStringLiteral("_sharedmemKey")))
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

QString SingleInstanceGuard::LockFilePath() const
{
    return QDir(QDir::tempPath()).filePath(QStringLiteral("corvanta_%1.lock").arg(m_segmentKey));
}

void SingleInstanceGuard::SetClaimStepForTesting(std::function<void()> step)
{
    claimStep() = std::move(step);
}

int SingleInstanceGuard::lockFile() const
{
    const QByteArray path = QFile::encodeName(LockFilePath());
    // A file removed and made again between its opening and its lock is opened anew; the bound
    // only guards against a folder that keeps doing so.
    for (int attempt = 0; attempt < 100; ++attempt) {
        // Not through a link: a link planted under the name must not make the start create or
        // lock a file somewhere else.
        const int fd = open(path.constData(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
        if (fd < 0) {
            const int error = errno;
            qWarning().noquote() << "The single-instance lock" << LockFilePath()
                                 << "cannot be made:" << std::strerror(error)
                                 << "- the program starts without it.";
            return kNoLock;
        }
        runClaimStep();
        if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
            // Only a lock another process holds is another instance; a file system that takes
            // no locks says so otherwise, and the program starts without the guard.
            const int error = errno;
            close(fd);
            if (error == EWOULDBLOCK)
                return kHeld;
            qWarning().noquote() << "The single-instance lock" << LockFilePath()
                                 << "cannot be taken:" << std::strerror(error)
                                 << "- the program starts without it.";
            return kNoLock;
        }
        runClaimStep();
        if (stillNamedBy(fd, path))
            return fd;
        close(fd);
    }
    return kNoLock;
}

bool SingleInstanceGuard::OtherInstanceRunning()
{
    if (m_held >= 0)
        return false;
    const int fd = lockFile();
    if (fd >= 0)
        close(fd); // the lock goes with it
    return fd == kHeld;
}

bool SingleInstanceGuard::Claim()
{
    if (m_held >= 0)
        return true;
    const int fd = lockFile();
    // Where no lock file can be made (a temporary folder that cannot be written), saying that
    // another instance runs would be false: the program runs unguarded, as the log says.
    m_held = fd >= 0 ? fd : -1;
    return fd != kHeld;
}

void SingleInstanceGuard::Release()
{
    if (m_held < 0)
        return;
    // The file stays: removing it could let a start that opened it a moment ago lock a file no
    // later start finds.
    close(m_held);
    m_held = -1;
}
