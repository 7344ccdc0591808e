// The client takes the desktop's colours: the portal's colour scheme and
// high contrast, read at start and followed while running, from a small
// portal of our own on a private session bus; the user's own choice holds
// over it; and a desktop without a portal keeps the client as its platform
// and GTK_THEME have it.

#include "DesktopColourScheme.h"
#include "Palette.h"
#include "PortalSettingsReader.h"
#include "TestRunner.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMetaType>
#include <QDBusVirtualObject>
#include <QProcess>
#include <QSignalSpy>
#include <QTest>

using QuorvelCommon::Palette::Scheme;

namespace {

using Groups = QMap<QString, QVariantMap>;

const QString kService = QStringLiteral("org.freedesktop.portal.Desktop");
const QString kPath = QStringLiteral("/org/freedesktop/portal/desktop");
const QString kInterface = QStringLiteral("org.freedesktop.portal.Settings");

// The desktop portal's settings as the desktop's portal serves them: ReadAll
// and SettingChanged.
class FakePortal : public QDBusVirtualObject
{
public:
    Groups groups;
    int reads = 0;

    QString introspect(const QString &) const override { return QString(); }

    // Answers a ReadAll call on the settings interface and nothing else; returning false leaves
    // the message unhandled, so Qt sends the caller an error instead. The reply holds the groups
    // named in the call's first argument, or every group when that list is empty or absent.
    bool handleMessage(const QDBusMessage &message, const QDBusConnection &connection) override
    {
        if (message.interface() != kInterface || message.member() != QLatin1String("ReadAll"))
            return false;
        // Counted after the interface and member check, so other calls don't add to it;
        // followsChangesWhileRunning relies on this to tell one read from several.
        ++reads;
        Groups asked;
        const QStringList names = message.arguments().value(0).toStringList();
        for (auto group = groups.constBegin(); group != groups.constEnd(); ++group) {
            if (names.isEmpty() || names.contains(group.key()))
                asked.insert(group.key(), group.value());
        }
        // Sending a Groups value needs its D-Bus type registered, which initTestCase does before
        // any portal starts.
        connection.send(message.createReply(QVariant::fromValue(asked)));
        return true;
    }

    // Alters one setting and announces it. The stored groups change first, so a ReadAll made after
    // the signal agrees with it; a group not served before is created by the insert.
    void change(const QDBusConnection &connection, const QString &group, const QString &key,
                const QVariant &value)
    {
        groups[group].insert(key, value);
        QDBusMessage signal = QDBusMessage::createSignal(kPath, kInterface, QStringLiteral("SettingChanged"));
        // The value is wrapped as a D-Bus variant so that it travels as one; unwrapped it would go
        // out as a bare uint or bool and change the signal's signature.
        signal << group << key << QVariant::fromValue(QDBusVariant(value));
        connection.send(signal);
    }
};

} // namespace

// The cases share one private bus daemon, but each opens its own connections to it. The palette's
// scheme and GTK_THEME belong to the whole process, so cleanup() resets both after every row.
class TestDesktopColours : public QObject
{
    Q_OBJECT

    QProcess m_daemon;
    QString m_address;
    // The bus connection is given only a raw pointer to this object, so stopPortal() unregisters
    // the path before destroying it.
    std::unique_ptr<FakePortal> m_portal;
    int m_connections = 0;

    // A new connection to the private bus.
    QDBusConnection connect(const QString &purpose)
    {
        // Qt returns the existing connection when a name is already in use, so the counter keeps
        // names apart: the first case gets "portal-1" and then "client-2". The portal and the
        // reader thus talk through the daemon, as two programs would.
        return QDBusConnection::connectToBus(m_address,
                                             QStringLiteral("%1-%2").arg(purpose).arg(++m_connections));
    }

    // The portal module's reader, given a connection of the test's own.
    std::unique_ptr<DesktopPortalReader> reader()
    {
        return std::make_unique<PortalSettingsReader>(connect(QStringLiteral("client")));
    }

    // A portal serving groups on a connection of its own.
    QDBusConnection startPortal(const Groups &groups)
    {
        QDBusConnection bus = connect(QStringLiteral("portal"));
        m_portal = std::make_unique<FakePortal>();
        m_portal->groups = groups;
        // The object goes on the bus before the service name is claimed, so a client that sees the
        // name can already reach the path.
        bus.registerVirtualObject(kPath, m_portal.get());
        if (!bus.registerService(kService))
            qWarning() << "the portal's name is taken" << bus.lastError().message();
        return bus;
    }

    // Takes the portal down in the reverse order of startPortal(): the name, the path, the
    // connection, then the object itself. Freeing the name lets the next case claim it.
    void stopPortal(QDBusConnection &bus)
    {
        bus.unregisterService(kService);
        bus.unregisterObject(kPath);
        QDBusConnection::disconnectFromBus(bus.name());
        m_portal.reset();
    }

    // Builds the settings for a portal that serves only a colour scheme. The value stays a uint so
    // that it has that type on the bus; the rows below take 1 as dark, 2 as light and 0 as no
    // preference.
    static Groups scheme(uint value)
    {
        return {{QStringLiteral("org.freedesktop.appearance"), {{QStringLiteral("color-scheme"), value}}}};
    }

private Q_SLOTS:
    void initTestCase()
    {
        qDBusRegisterMetaType<Groups>();
        // Without forking, the daemon stays this QProcess's child and cleanupTestCase() can end
        // it; its address is printed on standard output, where it is read below.
        m_daemon.start(
            QStringLiteral("dbus-daemon"),
            {QStringLiteral("--session"), QStringLiteral("--nofork"), QStringLiteral("--print-address=1")});
        QVERIFY2(m_daemon.waitForStarted(), "no dbus-daemon");
        // Waits for a complete line, since reading earlier could return only part of the address.
        QVERIFY(QTest::qWaitFor([this] { return m_daemon.canReadLine(); }, 10000));
        m_address = QString::fromUtf8(m_daemon.readLine()).trimmed();
        QVERIFY(!m_address.isEmpty());
        // The session bus of the program's own road (nothing used it yet).
        qputenv("DBUS_SESSION_BUS_ADDRESS", m_address.toUtf8());
    }

    void cleanupTestCase()
    {
        m_daemon.terminate();
        m_daemon.waitForFinished();
    }

    // Runs after each data row, also after a failed one, so neither the theme variable nor the
    // scheme leaks into the next.
    void cleanup()
    {
        qunsetenv("GTK_THEME");
        QuorvelCommon::Palette::setScheme(Scheme::Light);
    }

    void followsThePortalAtStart_data()
    {
        QTest::addColumn<Groups>("groups");
        QTest::addColumn<Scheme>("expected");
        QTest::newRow("dark") << scheme(1) << Scheme::Dark;
        QTest::newRow("light") << scheme(2) << Scheme::Light;
        QTest::newRow("no preference") << scheme(0) << Scheme::Light;
        Groups contrast = scheme(0);
        // The scheme stays 0, so contrast alone must bring about the expected result.
        contrast[QStringLiteral("org.freedesktop.appearance")].insert(QStringLiteral("contrast"), 1u);
        QTest::newRow("high contrast") << contrast << Scheme::HighContrast;
        Groups gnomeContrast = scheme(2);
        gnomeContrast.insert(QStringLiteral("org.gnome.desktop.a11y.interface"),
                             {{QStringLiteral("high-contrast"), true}});
        QTest::newRow("GNOME's high contrast over a light scheme") << gnomeContrast << Scheme::HighContrast;
        // With no colour scheme served, the theme's name has to decide.
        QTest::newRow("a dark theme, no scheme")
            << Groups {{QStringLiteral("org.gnome.desktop.interface"),
                        {{QStringLiteral("gtk-theme"), QStringLiteral("Adwaita-dark")}}}}
            << Scheme::Dark;
        QTest::newRow("the high-contrast theme")
            << Groups {{QStringLiteral("org.gnome.desktop.interface"),
                        {{QStringLiteral("gtk-theme"), QStringLiteral("HighContrast")}}}}
            << Scheme::HighContrast;
    }

    void followsThePortalAtStart()
    {
        QFETCH(Groups, groups);
        QFETCH(Scheme, expected);
        QDBusConnection portal = startPortal(groups);
        DesktopColourScheme colours(DesktopColourScheme::Choice::System, nullptr, reader());
        // The spy is attached after construction, so the test relies on portalRead coming later,
        // from the event loop; a signal emitted inside the constructor would be missed and wait()
        // would time out.
        QSignalSpy read(&colours, &DesktopColourScheme::portalRead);
        QVERIFY(read.wait());
        QVERIFY(colours.portalAnswered());
        QCOMPARE(QuorvelCommon::Palette::scheme(), expected);
        stopPortal(portal);
    }

    // The program gives no reader: it loads the portal module from beside
    // itself on a worker and reads the session bus's portal through it.
    void followsThePortalThroughTheProgramsModule()
    {
        QDBusConnection portal = startPortal(scheme(1));
        DesktopColourScheme colours(DesktopColourScheme::Choice::System);
        QSignalSpy read(&colours, &DesktopColourScheme::portalRead);
        QVERIFY(read.wait());
        QVERIFY(colours.portalAnswered());
        QCOMPARE(QuorvelCommon::Palette::scheme(), Scheme::Dark);
        m_portal->change(portal, QStringLiteral("org.freedesktop.appearance"), QStringLiteral("color-scheme"),
                         2u);
        // The change passes through the daemon and arrives by the event loop, so the comparison is
        // retried until it holds or times out.
        QTRY_COMPARE(QuorvelCommon::Palette::scheme(), Scheme::Light);
        stopPortal(portal);
    }

    void followsChangesWhileRunning()
    {
        QDBusConnection portal = startPortal(scheme(2));
        DesktopColourScheme colours(DesktopColourScheme::Choice::System, nullptr, reader());
        QSignalSpy read(&colours, &DesktopColourScheme::portalRead);
        QVERIFY(read.wait());
        QCOMPARE(QuorvelCommon::Palette::scheme(), Scheme::Light);
        const QString appearance = QStringLiteral("org.freedesktop.appearance");
        m_portal->change(portal, appearance, QStringLiteral("color-scheme"), 1u);
        QTRY_COMPARE(QuorvelCommon::Palette::scheme(), Scheme::Dark);
        m_portal->change(portal, QStringLiteral("org.gnome.desktop.a11y.interface"),
                         QStringLiteral("high-contrast"), true);
        QTRY_COMPARE(QuorvelCommon::Palette::scheme(), Scheme::HighContrast);
        m_portal->change(portal, QStringLiteral("org.gnome.desktop.a11y.interface"),
                         QStringLiteral("high-contrast"), false);
        // Dark, not light, must return here: the scheme set before high contrast still counts once
        // the contrast is off.
        QTRY_COMPARE(QuorvelCommon::Palette::scheme(), Scheme::Dark);
        m_portal->change(portal, appearance, QStringLiteral("color-scheme"), 2u);
        QTRY_COMPARE(QuorvelCommon::Palette::scheme(), Scheme::Light);
        // Once read at start; the rest came by the signal.
        QCOMPARE(m_portal->reads, 1);
        stopPortal(portal);
    }

    void theUsersChoiceHoldsOverTheDesktop()
    {
        QDBusConnection portal = startPortal(scheme(1));
        DesktopColourScheme colours(DesktopColourScheme::Choice::Light, nullptr, reader());
        QSignalSpy read(&colours, &DesktopColourScheme::portalRead);
        QVERIFY(read.wait());
        QCOMPARE(QuorvelCommon::Palette::scheme(), Scheme::Light);
        m_portal->change(portal, QStringLiteral("org.freedesktop.appearance"), QStringLiteral("color-scheme"),
                         1u);
        // No change is expected, so there is no condition to poll for; a fixed wait gives the
        // signal time to arrive and have a wrong effect.
        QTest::qWait(200);
        QCOMPARE(QuorvelCommon::Palette::scheme(), Scheme::Light);
        colours.setChoice(DesktopColourScheme::Choice::System);
        // Compared at once, without retrying: switching to System must apply the desktop's known
        // scheme within setChoice().
        QCOMPARE(QuorvelCommon::Palette::scheme(), Scheme::Dark);
        colours.setChoice(DesktopColourScheme::Choice::Dark);
        m_portal->change(portal, QStringLiteral("org.freedesktop.appearance"), QStringLiteral("color-scheme"),
                         2u);
        QTest::qWait(200);
        QCOMPARE(QuorvelCommon::Palette::scheme(), Scheme::Dark);
        stopPortal(portal);
    }

    void withoutAPortalThePlatformAndGtkThemeCount_data()
    {
        QTest::addColumn<QString>("gtkTheme");
        QTest::addColumn<Scheme>("expected");
        QTest::newRow("nothing said") << QString() << Scheme::Light;
        QTest::newRow("GTK_THEME dark") << QStringLiteral("Adwaita:dark") << Scheme::Dark;
        QTest::newRow("GTK_THEME high contrast") << QStringLiteral("HighContrast") << Scheme::HighContrast;
    }

    void withoutAPortalThePlatformAndGtkThemeCount()
    {
        QFETCH(QString, gtkTheme);
        QFETCH(Scheme, expected);
        if (!gtkTheme.isEmpty())
            qputenv("GTK_THEME", gtkTheme.toUtf8());
        // Starts from a scheme other than the expected one, so a palette left untouched fails:
        // expecting Dark starts from Light, while expecting Light or HighContrast starts from
        // Dark.
        QuorvelCommon::Palette::setScheme(expected == Scheme::Dark ? Scheme::Light : Scheme::Dark);
        DesktopColourScheme colours(DesktopColourScheme::Choice::System, nullptr, reader());
        QSignalSpy read(&colours, &DesktopColourScheme::portalRead);
        // The signal is awaited here too, so it must come even when no portal replies;
        // portalAnswered() tells the two outcomes apart.
        QVERIFY(read.wait());
        QVERIFY(!colours.portalAnswered());
        QCOMPARE(QuorvelCommon::Palette::scheme(), expected);
    }
};

QUORVEL_TEST_MAIN(TestDesktopColours)
#include "tst_desktopcolours.moc"
