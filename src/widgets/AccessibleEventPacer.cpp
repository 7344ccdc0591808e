#include "AccessibleEventPacer.h"
#include "AccessibleUpdateChain.h"

#include <QAbstractSlider>
#include <QElapsedTimer>
#include <QHash>
#include <QPointer>
#include <QTimer>
#include <QWidget>

namespace {

constexpr char kUntold[] = "_quorvel_untold";

QAccessible::UpdateHandler s_previous = nullptr;
bool s_installed = false;

void forward(QAccessibleEvent *event)
{
    AccessibleUpdateChain::handOn(s_previous, event);
}

// One object whose changes are told at a pace: when it was told last, and
// whether a change came since.
struct Paced
{
    QPointer<QObject> object;
    QElapsedTimer told;
    bool pending = false;
    // Showing and hiding: what was told last.
    bool shown = false;
};

class Pacer : public QObject
{
public:
    Pacer()
    {
        m_timer.setSingleShot(true);
        QObject::connect(&m_timer, &QTimer::timeout, this, [this] { flush(); });
    }

    // True when the event was taken (told now, later or never).
    bool take(QAccessibleEvent *event)
    {
        QObject *object = event->object();
        if (!object)
            return false;
        const bool visibility
            = event->type() == QAccessible::ObjectShow || event->type() == QAccessible::ObjectHide;
        switch (event->type()) {
        case QAccessible::ValueChanged:
            if (!qobject_cast<QAbstractSlider *>(object))
                return false;
            break;
        case QAccessible::TableModelChanged:
            break;
        case QAccessible::ObjectShow:
        case QAccessible::ObjectHide:
            // A control that comes and goes as a list moves (the way to the
            // newest message, page after page): its last state, once.
            if (!object->isWidgetType() || event->child() >= 0)
                return false;
            break;
        default:
            return false;
        }
        // A control out of sight changes nothing anybody can follow.
        if (!visibility && object->isWidgetType() && !static_cast<QWidget *>(object)->isVisible()) {
            m_paced.remove(key(event));
            return true;
        }
        if (m_paced.size() > kKept)
            forgetSettled();
        Paced &paced = m_paced[key(event)];
        if (paced.object != object) {
            paced = Paced();
            paced.object = object;
        }
        if (!paced.told.isValid() || paced.told.elapsed() >= AccessibleEventPacer::kInterval) {
            paced.told.start();
            paced.pending = false;
            paced.shown = event->type() == QAccessible::ObjectShow;
            forward(event);
        } else {
            paced.pending = true;
            schedule();
        }
        return true;
    }

private:
    static constexpr int kKept = 256;

    // What was told long enough ago is told at once next time: not kept.
    void forgetSettled()
    {
        for (auto it = m_paced.begin(); it != m_paced.end();) {
            if (!it.value().object
                || (!it.value().pending && it.value().told.elapsed() >= AccessibleEventPacer::kInterval))
                it = m_paced.erase(it);
            else
                ++it;
        }
    }

    using Key = QPair<QObject *, int>;
    static Key key(QAccessibleEvent *event)
    {
        // Showing and hiding are one state.
        const QAccessible::Event type
            = event->type() == QAccessible::ObjectHide ? QAccessible::ObjectShow : event->type();
        return {event->object(), int(type)};
    }

    void schedule()
    {
        qint64 wait = AccessibleEventPacer::kInterval;
        for (const Paced &paced : qAsConst(m_paced))
            if (paced.pending)
                wait = qMin(wait, qMax<qint64>(0, AccessibleEventPacer::kInterval - paced.told.elapsed()));
        if (!m_timer.isActive() || m_timer.remainingTime() > wait)
            m_timer.start(int(wait));
    }

    void flush()
    {
        for (auto it = m_paced.begin(); it != m_paced.end();) {
            Paced &paced = it.value();
            QObject *object = paced.object;
            if (!object) {
                it = m_paced.erase(it);
                continue;
            }
            if (paced.pending && paced.told.elapsed() >= AccessibleEventPacer::kInterval) {
                paced.pending = false;
                paced.told.start();
                tell(object, QAccessible::Event(it.key().second), &paced.shown);
            }
            ++it;
        }
        for (const Paced &paced : qAsConst(m_paced))
            if (paced.pending) {
                schedule();
                break;
            }
    }

    // The latest state of what changed, told once.
    static void tell(QObject *object, QAccessible::Event type, bool *shown)
    {
        if (type == QAccessible::ObjectShow) {
            const bool visible = static_cast<QWidget *>(object)->isVisible();
            if (visible == *shown)
                return;
            *shown = visible;
            QAccessibleEvent event(object, visible ? QAccessible::ObjectShow : QAccessible::ObjectHide);
            forward(&event);
            return;
        }
        if (object->isWidgetType() && !static_cast<QWidget *>(object)->isVisible())
            return;
        if (type == QAccessible::ValueChanged) {
            auto *slider = qobject_cast<QAbstractSlider *>(object);
            QAccessibleValueChangeEvent event(object, slider->value());
            forward(&event);
        } else {
            // The rows changed in ways not kept apart: read them afresh.
            QAccessibleTableModelChangeEvent event(object, QAccessibleTableModelChangeEvent::ModelReset);
            forward(&event);
        }
    }

    QHash<Key, Paced> m_paced;
    QTimer m_timer;
};

Pacer *s_pacer = nullptr;

// Names and descriptions set while their widget was out of sight, told
// once it shows (a screen reader that saw it before may keep the old one).
QHash<QObject *, QPointer<QObject>> s_renamedUnseen;

bool outOfSight(QObject *object)
{
    return object && object->isWidgetType() && !static_cast<QWidget *>(object)->isVisible();
}

// What changes on a widget nobody can see is told when it shows, if at all:
// a pane being built, a page behind another, a tab bar's scroll buttons.
bool unseen(QAccessibleEvent *event)
{
    QObject *object = event->object();
    switch (event->type()) {
    case QAccessible::NameChanged:
    case QAccessible::DescriptionChanged:
        if (!outOfSight(object) || event->child() >= 0)
            return false;
        s_renamedUnseen.insert(object, object);
        return true;
    case QAccessible::StateChanged:
    case QAccessible::ValueChanged:
    case QAccessible::TextInserted:
    case QAccessible::TextRemoved:
    case QAccessible::TextUpdated:
    case QAccessible::TextAttributeChanged:
    case QAccessible::TextCaretMoved:
    case QAccessible::TextSelectionChanged:
    case QAccessible::TableModelChanged:
    case QAccessible::SelectionAdd:
    case QAccessible::SelectionRemove:
    case QAccessible::Selection:
    case QAccessible::SelectionWithin:
        return outOfSight(object);
    case QAccessible::ObjectHide: {
        // Hidden with what holds it: that one going is what is told.
        auto *widget = qobject_cast<QWidget *>(object);
        return widget && !widget->isWindow() && widget->parentWidget()
            && !widget->parentWidget()->isVisible();
    }
    default:
        return false;
    }
}

// A widget that shows: the names it (or what is in it) took meanwhile.
void tellRenamedOnShow(QAccessibleEvent *event)
{
    if (event->type() != QAccessible::ObjectShow || s_renamedUnseen.isEmpty())
        return;
    for (auto it = s_renamedUnseen.begin(); it != s_renamedUnseen.end();) {
        QObject *object = it.value();
        if (!object) {
            it = s_renamedUnseen.erase(it);
            continue;
        }
        if (outOfSight(object)) {
            ++it;
            continue;
        }
        it = s_renamedUnseen.erase(it);
        QAccessibleEvent renamed(object, QAccessible::NameChanged);
        forward(&renamed);
    }
}

bool untold(QAccessibleEvent *event)
{
    if (event->type() == QAccessible::Focus)
        return false;
    for (QObject *object = event->object(); object; object = object->parent()) {
        if (object->property(kUntold).toBool())
            return true;
        if (object->isWidgetType() && static_cast<QWidget *>(object)->isWindow())
            return false;
    }
    return false;
}

void pace(QAccessibleEvent *event)
{
    if (untold(event) || unseen(event))
        return;
    if (s_pacer && s_pacer->take(event))
        return;
    forward(event);
    tellRenamedOnShow(event);
}

} // namespace

void AccessibleEventPacer::install()
{
    if (s_installed)
        return;
    s_installed = true;
    if (!s_pacer)
        s_pacer = new Pacer;
    s_previous = QAccessible::installUpdateHandler(pace);
}

void AccessibleEventPacer::leaveUntold(QWidget *pane)
{
    if (pane)
        pane->setProperty(kUntold, true);
}

void AccessibleEventPacer::uninstall()
{
    if (!s_installed)
        return;
    s_installed = false;
    QAccessible::installUpdateHandler(s_previous);
    s_previous = nullptr;
}
