/*
 * Passes short texts to screen readers by showing tiny widgets whose accessible name is the text.
 * announce() finds or creates one WindowAnnouncer per window, stored as a named direct child of
 * it. Texts that arrive while its timer runs are joined in one pending Utterance; when the timer
 * fires, that widget is shown, and it is deleted some time later. The two query functions look up
 * the same object without creating it.
 */
#include "Announcer.h"

#include <QAccessibleWidget>
#include <QPointer>
#include <QTimer>
#include <QWidget>

namespace {

constexpr const char *kAnnouncerName = "quorvelAnnouncer";
constexpr const char *kUtteranceName = "quorvelAnnouncement";
// Long after any screen reader has read it.
constexpr int kKeepMs = 30000;

// One utterance: one see-through pixel at the window's corner.
class Utterance : public QWidget
{
public:
    Utterance(QWidget *window, const QString &text)
        : QWidget(window)
        , text(text)
    {
        setObjectName(QLatin1String(kUtteranceName));
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setAttribute(Qt::WA_NoSystemBackground);
        setFocusPolicy(Qt::NoFocus);
        setStyleSheet(QStringLiteral("background: transparent; border: none;"));
        setGeometry(0, 0, 1, 1);
        // An explicit hide() keeps the widget hidden when its window is shown later; otherwise it
        // would come into view before speak().
        hide();
    }

    QString text;
};

class UtteranceInterface : public QAccessibleWidget
{
public:
    explicit UtteranceInterface(Utterance *utterance)
        : QAccessibleWidget(utterance, QAccessible::Notification)
    {
    }

    QString text(QAccessible::Text kind) const override
    {
        if (kind == QAccessible::Name)
            return static_cast<Utterance *>(widget())->text;
        return QAccessibleWidget::text(kind);
    }
};

QAccessibleInterface *utteranceFactory(const QString &, QObject *object)
{
    // Utterance has no Q_OBJECT macro, so qobject_cast cannot tell it from other widgets. A null
    // result leaves the object to the other factories.
    if (auto *utterance = dynamic_cast<Utterance *>(object))
        return new UtteranceInterface(utterance);
    return nullptr;
}

// The window's announcer: gathers what is said into the next utterance and
// shows it.
class WindowAnnouncer : public QObject
{
public:
    // The window is also the parent, so the announcer goes with it and m_window does not outlive
    // it.
    explicit WindowAnnouncer(QWidget *window)
        : QObject(window)
        , m_window(window)
    {
        setObjectName(QLatin1String(kAnnouncerName));
        m_gather.setSingleShot(true);
        m_gather.setInterval(Announcer::kGatherMs);
        connect(&m_gather, &QTimer::timeout, this, &WindowAnnouncer::speak);
    }

    void say(const QString &text)
    {
        if (m_next) {
            // Needs a text that is not empty, which announce() ensures before it calls say().
            const QChar end = m_next->text.at(m_next->text.size() - 1);
            // "Sent" followed by "Two new" becomes "Sent. Two new", while "Sent!" becomes "Sent!
            // Two new".
            const bool closed = end == QLatin1Char('.') || end == QLatin1Char('!') || end == QLatin1Char('?');
            m_next->text += (closed ? QStringLiteral(" ") : QStringLiteral(". ")) + text;
        } else {
            m_next = new Utterance(m_window, text);
            // Started by the first text only, so a steady stream of further ones cannot put off
            // the announcement.
            m_gather.start();
        }
        // Updated at once, so lastAnnouncement() also covers text that is still being gathered.
        m_last = m_next->text;
    }

    QString last() const { return m_last; }
    bool gathering() const { return !m_next.isNull(); }

private:
    void speak()
    {
        Utterance *utterance = m_next;
        // Cleared before the widget is shown, so that the next text begins a new utterance instead
        // of changing one already spoken.
        m_next = nullptr;
        if (!utterance)
            return;
        // Coming into view is what a screen reader speaks.
        utterance->show();
        utterance->raise();
        // With the utterance as context object, the timer does nothing if the window has already
        // deleted it.
        QTimer::singleShot(kKeepMs, utterance, &QObject::deleteLater);
    }

    QWidget *m_window;
    QPointer<Utterance> m_next;
    QTimer m_gather;
    QString m_last;
};

WindowAnnouncer *announcerOf(QWidget *widget, bool create)
{
    QWidget *window = widget ? widget->window() : nullptr;
    if (!window)
        return nullptr;
    // Searched as a plain QObject by name, since WindowAnnouncer has no Q_OBJECT macro for
    // findChild() to match on.
    auto *announcer = dynamic_cast<WindowAnnouncer *>(
        window->findChild<QObject *>(QLatin1String(kAnnouncerName), Qt::FindDirectChildrenOnly));
    if (!announcer && create) {
        // A static local runs its initializer once, so further windows do not install the factory
        // again.
        static const bool installed = [] {
            QAccessible::installFactory(utteranceFactory);
            return true;
        }();
        Q_UNUSED(installed)
        announcer = new WindowAnnouncer(window);
    }
    return announcer;
}

} // namespace

void Announcer::announce(QWidget *widget, const QString &text)
{
    const QString said = text.trimmed();
    if (said.isEmpty())
        return;
    if (WindowAnnouncer *announcer = announcerOf(widget, true))
        announcer->say(said);
}

QString Announcer::lastAnnouncement(QWidget *widget)
{
    WindowAnnouncer *announcer = announcerOf(widget, false);
    return announcer ? announcer->last() : QString();
}

bool Announcer::gathering(QWidget *widget)
{
    WindowAnnouncer *announcer = announcerOf(widget, false);
    return announcer && announcer->gathering();
}
