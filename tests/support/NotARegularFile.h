#pragma once
// Things that stand where a reader expects a regular file: a named pipe and a link to a device
// that never ends. A reader must open neither (the pipe would keep it waiting for a writer, the
// device would be read until the memory runs out).
#include <QByteArray>
#include <QFile>
#include <QString>

#include <atomic>
#include <thread>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

// A named pipe standing where a file is expected. A reader that opens it would wait for a
// writer for ever; so that a test of the faulty reader fails instead of hanging, a helper thread
// keeps opening the pipe for writing and closing it at once, which lets every read end at once.
// The pipe must not be opened at all: Opened() tells whether a reader did.
class PipeInPlaceOfAFile
{
public:
    explicit PipeInPlaceOfAFile(const QString& path) : m_path(QFile::encodeName(path))
    {
        m_made = ::mkfifo(m_path.constData(), 0600) == 0;
        if (m_made)
            m_writer = std::thread([this] {
                while (!m_stop) {
                    const int fd = ::open(m_path.constData(), O_WRONLY);
                    if (fd >= 0) {
                        if (!m_stop)
                            ++m_opened;
                        ::close(fd);
                    }
                }
                m_done = true;
            });
    }
    ~PipeInPlaceOfAFile()
    {
        if (!m_made)
            return;
        m_stop = true;
        // A reader end held open lets the writer's open return, whatever it was doing.
        const int fd = ::open(m_path.constData(), O_RDONLY | O_NONBLOCK);
        while (!m_done)
            std::this_thread::yield();
        m_writer.join();
        if (fd >= 0)
            ::close(fd);
    }
    PipeInPlaceOfAFile(const PipeInPlaceOfAFile&) = delete;
    PipeInPlaceOfAFile& operator=(const PipeInPlaceOfAFile&) = delete;

    bool Made() const { return m_made; }
    int Opened() const { return m_opened; }

private:
    QByteArray m_path;
    bool m_made = false;
    std::atomic<bool> m_stop{false};
    std::atomic<bool> m_done{false};
    std::atomic<int> m_opened{0};
    std::thread m_writer;
};

// A symbolic link at path to /dev/zero, which reads as zero bytes without end; true when made.
inline bool LinkToEndlessDevice(const QString& path)
{
    return QFile::link(QStringLiteral("/dev/zero"), path);
}
