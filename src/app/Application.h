#pragma once

#include "Singletone.h"

#include <QObject>
#include <QString>

#include <memory>

class InactivityMonitor;
class MainWindow;
class QQmlEngine;

// The object of one run of the program: the owner of the QML engine of the
// window's pages, fonts and translations, the main window, the single-instance
// guard and, while a session is open and unlocked, the inactivity monitor.
// QML sees it as the singleton "App" of "Quorvel.App" 1.0.
class Application : public QObject, public Singletone<Application>
{
    Q_OBJECT

public:
    // main runs a new application object while exec() returns this code.
    static constexpr int kRestartCode = 100500;
    // main starts the installed executable in this process's place when
    // exec() returns this code (another version was installed under it).
    static constexpr int kRestartInstalledCode = 100501;
    static const QString kGuardKey;

    Application();
    ~Application() override;

    // Builds the main window and runs the event loop; returns 0 at once when
    // another instance of the program runs (it was asked to show itself).
    int exec();
    // Builds and shows the main window, as exec() does once the guard lets
    // it run (benchmarks drive the window in their own event loop).
    MainWindow *openMainWindow();

    // Takes the session the run this process replaced handed over (a restart
    // into the version installed under it), before anything else of the
    // process could inherit its pipe; the first exec() resumes it.
    static void takeHandedOverSession();

    // Registers "App" in "Quorvel.App" 1.0; once, before the first engine exists.
    static void registerQmlType();

    // The translation catalogue of a stored language name: "ru", "de", "fr" or "en".
    static QString catalogueFor(const QString &language);
    // Removes the temporary files earlier runs left behind ("Quorvel.*").
    static void removeTempFiles();

    // The QML engine of the window's pages (SharedQmlEngine), made on the first call.
    QQmlEngine *engine() const;
    MainWindow *mainWindow() const { return m_mainWindow.get(); }
    InactivityMonitor *inactivityMonitor() const { return m_monitor.get(); }

public Q_SLOTS:
    void startInactivityMonitoring();
    void stopInactivityMonitoring();

private:
    void installTranslator();

    bool m_restartInstalled = false;

    std::unique_ptr<InactivityMonitor> m_monitor;
    std::unique_ptr<MainWindow> m_mainWindow;
};
