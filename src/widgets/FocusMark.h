#pragma once

#include <QColor>
#include <QObject>
#include <QPointer>

class QQuickItem;
class QWidget;

// The one mark of keyboard focus in the whole application: a ring in the
// product's blue drawn around the control that has focus (a widget, or the
// QML item with active focus inside a QQuickWidget), on a frame of its own
// above the window's contents.
//
// It shows only while the user works with the keyboard: from a press of Tab
// or Shift+Tab, or a focus change by Tab, Shift+Tab or a shortcut (QML pages
// move focus with the arrows that way), until the next mouse press. Where nothing has keyboard focus the
// pages look exactly as they are drawn, since the platform's own focus frame is off for our widgets (the
// style sheets draw none).
//
// Installed once on the application by the process set-up; it watches the
// application's events and focus changes and owns nothing of the pages.
class FocusMark : public QObject
{
    Q_OBJECT

public:
    // The mark's colour and width, for tests and pages that draw their own.
    // The ring's colour in the scheme of now (3:1 or more on every page).
    static QColor colour();
    static constexpr int kWidth = 2;

    // Installs the mark on the application; a second call does nothing.
    static void install();
    // The installed mark; null before install().
    static FocusMark *instance();

    // Whether the mark shows now, and around what (in the coordinates of the
    // focused control's window).
    bool isShown() const;
    QRect markedRect() const;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    explicit FocusMark(QObject *parent);

    void onFocusChanged(QWidget *now);
    void follow(QWidget *widget);
    void scheduleUpdate();
    void followItem();
    void update();
    QRect targetRect(QWidget *window) const;

    bool m_keyboard = false;
    bool m_updateScheduled = false;
    QPointer<QWidget> m_focus;
    QPointer<QObject> m_quickWindow;
    QPointer<QWidget> m_frame;
};
