// Feeds one input to the readers of settings and lists. The first byte picks:
//   0: the server's parameters ("server_info" JSON) and the content of the
//      update file beside the executable
//   1: the settings file (INI text) as the platform store reads it: every
//      value the client reads from it, the server list and its edits, the
//      saved window geometry, and the security page filled from it
//   2: the account's session list ("get_session_list" answer) on the
//      security page
// Edits of the server list must do what they say: an added name is listed,
// a renamed one is listed under its new name, a removed one is listed once
// less.

#include "FuzzSupport.h"
#include "Parameters.h"
#include "SecurityWidget.h"
#include "Settings.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonObject>
#include <QWidget>

namespace {

struct Harness
{
    FuzzSupport::Application app {"fuzz_settings", true};
    QuorvelSettings::Parameters parameters {QStringLiteral("/nonexistent/update")};
    QuorvelSettings::Settings *settings = nullptr;
    int run = 0;

    Harness()
    {
        parameters.setId(42);
        settings = new QuorvelSettings::Settings(&parameters);
        settings->setCurrentServer(QStringLiteral("messenger.quorvel.example"));
        settings->setSession(QStringLiteral("a1b2c3d4e5f6"));
    }
};

void serverInfo(const QByteArray &bytes)
{
    QuorvelSettings::Parameters parameters(QStringLiteral("/nonexistent/update"));
    parameters.setServerInfo(QJsonDocument::fromJson(bytes).object());
    (void)parameters.getRemoteControllProxy();
    (void)parameters.getServerVersiuon();
    (void)QuorvelSettings::Parameters::updateTargetFor(bytes);
}

void checkEdits(QuorvelSettings::Settings &settings)
{
    const QStringList before = settings.servers();
    const QString first = before.value(0);
    const QString added = first + QStringLiteral(".added");
    settings.addServer(added);
    if (!settings.servers().contains(added))
        FuzzSupport::broken("an added server is not listed");
    settings.updateServer(added, first + QStringLiteral(".renamed"));
    if (!settings.servers().contains(first + QStringLiteral(".renamed")))
        FuzzSupport::broken("a renamed server is not listed under its new name");
    if (!first.isEmpty()) {
        const int count = settings.servers().count(first);
        settings.removeServer(first);
        if (settings.servers().count(first) != count - 1)
            FuzzSupport::broken("a removed server is not listed once less");
    }
}

void settingsFile(const QByteArray &bytes, Harness &harness)
{
    // A file name of its own for every input: the platform store keeps what
    // it read of a file and reads it again only when its size or time changed.
    const QString name = QStringLiteral("input%1").arg(++harness.run);
    QCoreApplication::setApplicationName(name);
    const QString path
        = harness.app.settingsFolder() + QStringLiteral("/QuorvelFuzz/") + name + QStringLiteral(".conf");
    QDir().mkpath(QFileInfo(path).absolutePath());
    {
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
            FuzzSupport::broken("cannot write the settings file");
    }
    {
        QuorvelSettings::Settings settings(&harness.parameters);
        (void)settings.lastConnectedServer();
        (void)settings.getCurrentServer();
        (void)settings.session();
        (void)settings.sessionOTC();
        (void)settings.getLanguage();
        (void)settings.getCollapseType();
        (void)settings.getAutoCollapse();
        if (settings.getCollapseTimeout() <= 0)
            FuzzSupport::broken("a collapse timeout of zero or less was read");
        (void)settings.getPasswordRequestOnMinimizing();
        (void)settings.isUsedStreamer();
        (void)settings.getStreamerSharedDirPath();
        (void)settings.isUpdate();
        (void)settings.preferredAudioInput();
        (void)settings.preferredAudioOutput();
        const int semantics = settings.sdpSemantics();
        if (semantics < QuorvelSettings::Settings::NewVersion
            || semantics > QuorvelSettings::Settings::Compatibility)
            FuzzSupport::broken("an unknown call engine mode was read");
        (void)settings.getFileSettings(QFileInfo(QStringLiteral("/etc/hostname")));
        QWidget window;
        window.setObjectName(QStringLiteral("MainWindow"));
        settings.restoreWidgetGeometry(&window);

        SecurityWidget page(nullptr, &settings);
        page.init();

        checkEdits(settings);
    }
    QFile::remove(path);
    QCoreApplication::setApplicationName(QStringLiteral("fuzz_settings"));
}

void sessionList(const QByteArray &bytes, Harness &harness)
{
    SecurityWidget page(nullptr, harness.settings);
    page.onSessionList(QJsonDocument::fromJson(bytes).object());
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static Harness harness;
    if (size < 1)
        return 0;
    const QByteArray rest(reinterpret_cast<const char *>(data + 1), static_cast<int>(size - 1));
    switch (data[0] % 3) {
    case 0:
        serverInfo(rest);
        break;
    case 1:
        settingsFile(rest, harness);
        break;
    default:
        sessionList(rest, harness);
        break;
    }
    FuzzSupport::settle();
    return 0;
}
