#include "ProcessSetup.h"

#include "AccessibleEventPacer.h"
#include "AdminQmlTypes.h"
#include "AllocatorTuning.h"
#include "AppModule.h"
#include "Application.h"
#include "AtSpiBridgeStart.h"
#include "BuildChoices.h"
#include "BundledPicture.h"
#include "ButtonEnterKey.h"
#include "ComboBoxAccessibility.h"
#include "FocusMark.h"
#include "FocusToldFirst.h"
#include "FontConfiguration.h"
#include "FrameAccessibility.h"
#include "HeapHandBack.h"
#include "KeyboardMenuEntry.h"
#include "QmlDiskCache.h"
#include "QuickRendering.h"
#include "QuickWidgetAccessibility.h"
#include "QuickWidgetTabbing.h"
#include "SectionQmlTypes.h"
#include "SharedDefaults.h"
#include "StackAccessibility.h"

#include <QApplication>
#include <QIcon>
#include <QPixmap>

namespace QuorvelApp {

void ProcessSetup::beforeApplication()
{
    QuorvelCommon::tuneAllocator();
    // Every change to the environment is made here, before the first thread
    // starts: glibc's getenv on another thread (fontconfig's, OpenSSL's, Qt's
    // D-Bus thread) may read the table a setenv is reallocating.
    // Without TZ, glibc reads the zone file again on every local-time
    // conversion, which makes loading a large contact list several times slower.
    if (!qEnvironmentVariableIsSet("TZ"))
        qputenv("TZ", ":/etc/localtime");
    qputenv("QT_AUTO_SCREEN_SCALE_FACTOR", "1");
    QuickRendering::choose();
    // Pages compiled by an earlier run of the same build are loaded from disk.
    QmlDiskCache::useFolderOfThisBuild(QmlDiskCache::defaultRoot(), QmlDiskCache::runningExecutable());

    FontConfiguration::startLoading();

    // The QML pages inside widgets join their window's accessibility tree.
    QuickWidgetAccessibility::install();
    // Qt reads these when the application object is made, not later.
    QCoreApplication::setAttribute(Qt::AA_UseOpenGLES, true);
    QCoreApplication::setAttribute(Qt::AA_EnableHighDpiScaling, true);
}

void ProcessSetup::afterApplication()
{
    // First, before any event is processed: the client shows on the
    // accessibility bus whether that bus or the client was up first.
    AtSpiBridgeStart::settle();
    QApplication::setApplicationName(QStringLiteral("Quorvel"));
    QApplication::setApplicationVersion(QStringLiteral("v") + QuorvelSettings::BuildChoices::version());
    // The window's class is the application name ("Quorvel", the desktop
    // entry's StartupWMClass). Its first icon is the bundled picture, read as
    // the PNG it is (BundledPicture); the tray icon gives the windows the
    // desktop theme's, where installed, once the window has painted
    // (AppSystemTray): looking through the icon themes waits until then.
    QGuiApplication::setDesktopFileName(SharedDefaults::kDesktopId);
    QApplication::setWindowIcon(QIcon(QPixmap::fromImage(
        BundledPicture::read(SharedDefaults::picturePath(QStringLiteral("ico/quorvel.icns")), "png"))));

    Quorvel::AppModule::registerQmlTypes();
    Application::registerQmlType();
    Quorvel::registerSectionQmlTypes();
    AdminQmlTypes::registerQmlTypes();

    // Keyboard focus is marked in our own style wherever it goes, and Tab
    // leaves a QML page at its last control.
    FocusMark::install();
    QuickWidgetTabbing::install();
    // Page stacks are no "layered pane" a screen reader says at every step.
    StackAccessibility::install();
    // Frames inside a window are no window frames to a screen reader.
    FrameAccessibility::install();
    // A combo box tells a screen reader what is chosen in it.
    ComboBoxAccessibility::install();
    // Enter presses the focused button, as the keys table promises.
    ButtonEnterKey::install();
    // Scroll bars and lists that change fast are told at a pace a person follows.
    AccessibleEventPacer::install();
    // A field that gets the keyboard is told focused before its caret.
    FocusToldFirst::install();
    // A menu opened from the keyboard starts on its first entry, which is said.
    KeyboardMenuEntry::install();
    // What a click or a key built and dropped goes back to the system once
    // the person pauses.
    QuorvelCommon::HeapHandBack::install();
}

} // namespace QuorvelApp
