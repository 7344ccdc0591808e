/*
 * Checks that saving the security page makes a workspace announce changed settings, and that an
 * inactivity monitor rebuilt on that signal follows the new values. The page writes to the shared
 * Settings instance, the workspace emits settingsUpdated, and the monitor reads the same instance
 * while a simulated clock moves time.
 */
#include "ApplicationEngineFixture.h"
#include "ContactList.h"
#include "DoubleWidget.h"
#include "FakeInactivityEnvironment.h"
#include "InactivityMonitor.h"
#include "Parameters.h"
#include "SecurityWidget.h"
#include "Settings.h"
#include "SettingsSection.h"
#include "TestRunner.h"
#include "WSClient.h"

#include <QGroupBox>
#include <QSpinBox>
#include <QtTest>

#include <memory>

using QuorvelSettings::Parameters;
using QuorvelSettings::Settings;

class TestSettingsWorkspace : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void savedSecuritySettingsRebuildTheMonitor()
    {
        // Both are process-wide instances, so they are set before the workspace and the first
        // monitor are built from them.
        Parameters::getInstance()->setId(1);
        Settings::getInstance()->setAutoCollapse(false);
        ContactList store;
        WSClient link(nullptr, nullptr, nullptr, &store);
        // The link has no server here; the empty sink takes its outgoing frames.
        link.setFrameSink([](const QString &) {});
        ApplicationEngineFixture application;
        DoubleWidget workspace(nullptr, &link);

        // What the application does on the workspace's signal: a new monitor
        // from the stored values (here on a simulated clock).
        FakeInactivityEnvironment environment;
        std::unique_ptr<InactivityMonitor> monitor
            = std::make_unique<InactivityMonitor>(Settings::getInstance(), &environment);
        int collapses = 0;
        const auto rebuild = [&] {
            // The assignment destroys the previous monitor and its connection with it, so the new
            // one has to be connected each time.
            monitor = std::make_unique<InactivityMonitor>(Settings::getInstance(), &environment);
            connect(monitor.get(), &InactivityMonitor::triggered, this, [&collapses] { ++collapses; });
        };
        connect(&workspace, &DoubleWidget::settingsUpdated, this, rebuild);
        environment.advance(10 * 60000);
        QCOMPARE(collapses, 0);

        SecurityWidget *page = workspace.settingsSection()->securityPage();
        page->init();
        page->findChild<QGroupBox *>(QStringLiteral("autoFoldingGroupBox"))->setChecked(true);
        page->findChild<QSpinBox *>(QStringLiteral("wrapToTrayBox"))->setValue(10);
        page->save();

        // The box was set to 10 seconds, which is 10000 ms: nothing may happen after 9999, and the
        // next millisecond must trigger exactly one collapse.
        environment.advance(9999);
        QCOMPARE(collapses, 0);
        environment.advance(1);
        QCOMPARE(collapses, 1);
        monitor.reset();
    }
};

QUORVEL_TEST_MAIN(TestSettingsWorkspace)
#include "tst_settings_workspace.moc"
