/*
 * Runs the demo server as a child process on a port the system picks, and learns the address from
 * the line the server prints. start() has to succeed before the address is of use to enterInto(),
 * which writes it into the client's settings. The process lives as long as the object: the
 * destructor ends it, also after a failed start.
 */
#include "DemoServer.h"

#include "Settings.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QRegularExpression>

namespace {

constexpr int kStartWaitMs = 120000;

} // namespace

DemoServer::~DemoServer()
{
    if (m_process.state() == QProcess::NotRunning)
        return;
    // Asks first and kills only after ten seconds, so the destructor can block for up to about
    // fifteen.
    m_process.terminate();
    if (!m_process.waitForFinished(10000)) {
        m_process.kill();
        m_process.waitForFinished(5000);
    }
}

bool DemoServer::start(const QString &path, QString *error)
{
    const QString program = path.isEmpty()
        ? QCoreApplication::applicationDirPath() + QStringLiteral("/../../tests/support/quorvel-testserver")
        : path;
    if (!QFile::exists(program)) {
        *error = QStringLiteral("no server at %1 (configure with -DQUORVEL_BUILD_TESTS=ON)").arg(program);
        return false;
    }
    QStringList arguments {QStringLiteral("--demo"), QStringLiteral("--port"), QStringLiteral("0")};
    // Each tree makes its own development authority, and the client trusts
    // its tree's only: a server of another tree shows this tree's certificate.
    const QString certificates = QCoreApplication::applicationDirPath() + QStringLiteral("/../../devcerts/");
    // A server given by path gets this tree's certificate only when both files are there;
    // otherwise it starts with its own.
    if (!path.isEmpty() && QFile::exists(certificates + QStringLiteral("server.crt"))
        && QFile::exists(certificates + QStringLiteral("server.key"))) {
        arguments << QStringLiteral("--certificate") << certificates + QStringLiteral("server.crt")
                  << QStringLiteral("--key") << certificates + QStringLiteral("server.key");
    }
    m_process.setProcessChannelMode(QProcess::SeparateChannels);
    m_process.start(program, arguments);
    QByteArray output;
    QElapsedTimer waiting;
    waiting.start();
    const QRegularExpression listening(QStringLiteral("Listening on (\\S+)"));
    // Also ends when the process exits, so a server that fails at once does not cost the full two
    // minutes. The 200 ms wait sets how often this is checked.
    while (waiting.elapsed() < kStartWaitMs && m_process.state() != QProcess::NotRunning) {
        m_process.waitForReadyRead(200);
        output += m_process.readAllStandardOutput();
        const QRegularExpressionMatch match = listening.match(QString::fromUtf8(output));
        if (match.hasMatch()) {
            m_address = match.captured(1);
            return true;
        }
    }
    *error = QStringLiteral("the demo server did not start");
    return false;
}

void DemoServer::enterInto(QuorvelSettings::Settings &settings) const
{
    // The list takes host:port, while the last connected server carries the scheme as well.
    settings.addServer(m_address);
    settings.setLastConnectedServer(QStringLiteral("wss://") + m_address);
}
