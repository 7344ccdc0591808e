#pragma once

#include <QProcess>
#include <QString>

namespace QuorvelSettings {
class Settings;
}

// quorvel-testserver --demo in its own process, for the benches that sign in
// to it in the client's real main window. The server is built only in a
// tree with tests (configure the release tree with -DQUORVEL_BUILD_TESTS=ON);
// by default it is looked for where that tree puts it, beside the bench.
// Stopped when this goes.
class DemoServer
{
public:
    DemoServer() = default;
    ~DemoServer();
    DemoServer(const DemoServer &) = delete;
    DemoServer &operator=(const DemoServer &) = delete;

    // Starts the server (path empty: the tree's own; another tree's serves
    // this tree's development certificate) and waits until it
    // listens; false with a line for the bench's output when it does not.
    bool start(const QString &path, QString *error);
    // host:port
    QString address() const { return m_address; }
    // The client's settings list the server and connect to it.
    void enterInto(QuorvelSettings::Settings &settings) const;

private:
    QProcess m_process;
    QString m_address;
};
