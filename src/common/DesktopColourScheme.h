#pragma once

#include "DesktopPortalReader.h"
#include "Palette.h"

#include <QObject>
#include <QString>

#include <memory>

// Follows the colours the desktop asks for and sets the client's scheme
// (Palette) from them and from the user's own choice, at start and whenever
// either changes:
// - the desktop portal's settings on the session bus ("color-scheme" of
//   org.freedesktop.appearance: 1 dark, 2 light; its "contrast": 1 high;
//   the GNOME desktop's "high-contrast" and the name of its theme), read
//   without waiting at start and followed through their change signal (the
//   reader, with QtDBus, is a module loaded on a worker: until it answers,
//   the platform's palette and GTK_THEME count);
// - where no portal answers, the platform theme's palette (a dark window
//   colour is a dark desktop) and the GTK_THEME variable, followed through
//   Qt's theme change events.
// A high-contrast desktop gets the high-contrast scheme. The user's choice
// "light" or "dark" holds over the desktop's scheme; "system" follows it.
class DesktopColourScheme : public QObject
{
    Q_OBJECT

public:
    enum class Choice {
        System,
        Light,
        Dark,
    };

    // Reads the portal with reader; without one, with the program's portal
    // module (the session bus), loaded on a worker thread at once.
    explicit DesktopColourScheme(Choice choice, QObject *parent = nullptr,
                                 std::unique_ptr<DesktopPortalReader> reader = {});
    ~DesktopColourScheme() override;

    // The portal module's file name in the program's folder.
    static QString moduleFileName();

    // The one the program follows the desktop with (the Settings page
    // changes its choice); null in tests that made none.
    static DesktopColourScheme *active();
    void makeActive();

    static Choice choiceFromString(const QString &text);
    static QString choiceToString(Choice choice);

    Choice choice() const { return m_choice; }
    void setChoice(Choice choice);

    // What the desktop asks for (with the user's choice aside).
    QuorvelCommon::Palette::Scheme desktopScheme() const;
    // Whether the portal answered.
    bool portalAnswered() const { return m_portalAnswered; }

Q_SIGNALS:
    // The portal's first answer (or its failure) came.
    void portalRead();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void loadModule();
    void read(std::unique_ptr<DesktopPortalReader> reader);
    void take(const QString &group, const QString &key, const QVariant &value);
    void apply();

    std::unique_ptr<DesktopPortalReader> m_reader;
    Choice m_choice = Choice::System;
    bool m_portalAnswered = false;
    bool m_reading = false;
    // The portal's "color-scheme": 0 no preference, 1 dark, 2 light; -1 unknown.
    int m_portalScheme = -1;
    bool m_portalHighContrast = false;
    QString m_portalTheme;
};
