#pragma once

#include "TestWaits.h"

#include <QByteArray>
#include <QSharedPointer>
#include <QTemporaryFile>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace TestSupport {

// A downloaded file whose bytes come only when the test lets them: a named
// pipe in the place of the temporary file. Whoever copies it waits in open()
// or read() until release(), so a test can look at the window while a copy
// is under way and see what is said only after it has ended.
//
// A copy on the thread that runs the test would wait for ever; after
// kEventWait a guard gives the bytes anyway (and gaveByItself() says so), so
// such a test fails instead of hanging. The bytes are given at the latest
// when the object goes.
class GatedSource
{
public:
    explicit GatedSource(QByteArray content)
        : m_content(std::move(content))
        , m_file(QSharedPointer<QTemporaryFile>::create())
    {
        if (!m_file->open())
            return;
        const QByteArray path = QFile::encodeName(m_file->fileName());
        m_file->close();
        if (::unlink(path.constData()) != 0 || ::mkfifo(path.constData(), 0600) != 0)
            return;
        m_path = path;
        m_guard = std::thread([this] {
            std::unique_lock<std::mutex> lock(m_mutex);
            if (m_wake.wait_for(lock, std::chrono::milliseconds(QuorvelTest::kEventWait),
                                [this] { return m_given || m_ending; }))
                return;
            lock.unlock();
            // Only a reader that is there can take the bytes.
            while (!give()) {
                lock.lock();
                if (m_wake.wait_for(lock, std::chrono::milliseconds(10), [this] { return m_ending; }))
                    return;
                lock.unlock();
            }
            m_byItself = true;
        });
    }

    ~GatedSource()
    {
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_ending = true;
        }
        m_wake.notify_all();
        if (m_guard.joinable())
            m_guard.join();
        give();
        if (m_writer >= 0)
            ::close(m_writer);
        // A copy that begins only now finds no file rather than a pipe no
        // one will ever write.
        if (!m_path.isEmpty())
            ::unlink(m_path.constData());
    }

    bool isValid() const { return !m_path.isEmpty(); }
    // The file as a download hands it out.
    QSharedPointer<QTemporaryFile> file() const { return m_file; }

    // True once something has opened the file to read it: the copy has begun.
    bool readerWaiting()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return openWriter();
    }
    // Gives the bytes and the end of the file; false when they were given already.
    bool release()
    {
        const bool given = give();
        m_wake.notify_all();
        return given;
    }
    bool gaveByItself() const { return m_byItself; }

private:
    // Needs m_mutex. A pipe opened to write without waiting opens only when
    // a reader has it open (or waits in open() for a writer).
    bool openWriter()
    {
        if (m_writer < 0 && !m_given && !m_path.isEmpty())
            m_writer = ::open(m_path.constData(), O_WRONLY | O_NONBLOCK);
        return m_writer >= 0 || m_given;
    }
    bool give()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (m_given || !openWriter())
            return false;
        // Far less than a pipe holds: written at once without a reader's help.
        const bool written
            = ::write(m_writer, m_content.constData(), size_t(m_content.size())) == m_content.size();
        ::close(m_writer);
        m_writer = -1;
        m_given = true;
        return written;
    }

    const QByteArray m_content;
    QSharedPointer<QTemporaryFile> m_file;
    QByteArray m_path;
    int m_writer = -1;
    bool m_given = false;
    bool m_ending = false;
    std::atomic<bool> m_byItself {false};
    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::thread m_guard;
};

} // namespace TestSupport
