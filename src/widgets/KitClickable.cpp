/*
 * Gives widgets that inherit KitClickable a press from the keyboard and from assistive tools. A
 * key through clickableKey() and the press action through the accessible interface both end in the
 * widget's own click(), and both ask isClickable() first. The factory is registered by the first
 * initClickable(), while clickableConnected() only opens the way for Tab.
 */
#include "KitClickable.h"

#include <QAccessibleWidget>
#include <QKeyEvent>
#include <QLabel>
#include <QMetaMethod>
#include <QTextDocument>
#include <QTextDocumentFragment>
#include <QWidget>

namespace {

// A kit widget on the accessibility bus: a button with a press action while
// it is clickable, what its Qt base is otherwise.
class KitClickableInterface : public QAccessibleWidget
{
public:
    KitClickableInterface(QWidget *widget, KitClickable *clickable)
        : QAccessibleWidget(widget)
        , m_clickable(clickable)
    {
    }

    // Worked out on each query, so the role changes once a click signal gets a listener. Being a
    // window is tested first and wins over being clickable.
    QAccessible::Role role() const override
    {
        if (widget()->isWindow())
            return qobject_cast<QLabel *>(widget()) ? QAccessible::ToolTip : QAccessible::Window;
        if (m_clickable->isClickable())
            return QAccessible::Button;
        if (qobject_cast<QLabel *>(widget()))
            return QAccessible::StaticText;
        return QAccessible::Client;
    }

    // The accessible name from Qt's base wins. Without one, a shown text of "<b>Save</b>" gives
    // "Save", and a clickable widget showing only blanks takes its tool tip.
    QString text(QAccessible::Text kind) const override
    {
        QString text = QAccessibleWidget::text(kind);
        if (kind != QAccessible::Name || !text.isEmpty())
            return text;
        text = m_clickable->shownText();
        if (Qt::mightBeRichText(text))
            text = QTextDocumentFragment::fromHtml(text).toPlainText();
        if (text.trimmed().isEmpty() && m_clickable->isClickable())
            text = widget()->toolTip();
        return text.trimmed();
    }

    QStringList actionNames() const override
    {
        QStringList names = QAccessibleWidget::actionNames();
        // Put in front, so the press comes before the actions of Qt's base, such as taking focus.
        if (m_clickable->isClickable() && widget()->isEnabled())
            names.prepend(pressAction());
        return names;
    }

    void doAction(const QString &action) override
    {
        // Tested again, since the widget may have been disabled after a tool read the action
        // names.
        if (action == pressAction() && m_clickable->isClickable() && widget()->isEnabled()) {
            m_clickable->click();
            return;
        }
        QAccessibleWidget::doAction(action);
    }

    QStringList keyBindingsForAction(const QString &action) const override
    {
        if (action == pressAction())
            return {QStringLiteral("Space")};
        return QAccessibleWidget::keyBindingsForAction(action);
    }

private:
    // Not owned: it is the same object as widget(), seen through its other base.
    KitClickable *m_clickable;
};

QAccessibleInterface *kitClickableFactory(const QString &, QObject *object)
{
    if (!object || !object->isWidgetType())
        return nullptr;
    // KitClickable is no QObject, so qobject_cast cannot reach it; dynamic_cast crosses over to
    // the second base.
    if (auto *clickable = dynamic_cast<KitClickable *>(object))
        return new KitClickableInterface(static_cast<QWidget *>(object), clickable);
    return nullptr;
}

} // namespace

bool KitClickable::isPressKey(const QKeyEvent *event)
{
    // Enter on the number pad carries KeypadModifier and still presses, while Ctrl+Space or
    // Shift+Return does not.
    if (event->modifiers() & ~Qt::KeypadModifier)
        return false;
    switch (event->key()) {
    case Qt::Key_Space:
    case Qt::Key_Enter:
    case Qt::Key_Return:
        return true;
    default:
        return false;
    }
}

void KitClickable::initClickable(QWidget *widget)
{
    static const bool installed = [] {
        QAccessible::installFactory(kitClickableFactory);
        return true;
    }();
    Q_UNUSED(installed)
    // A label's text set while its base was being built made Qt's label
    // interface for it already: ours replaces it.
    QAccessibleInterface *iface = QAccessible::queryAccessibleInterface(widget);
    if (iface && !dynamic_cast<KitClickableInterface *>(iface))
        QAccessible::deleteAccessibleInterface(QAccessible::uniqueId(iface));
}

// Only a policy of NoFocus is changed; a widget that already takes focus in some way keeps its
// own.
void KitClickable::clickableConnected(QWidget *widget, const QMetaMethod &signal,
                                      std::initializer_list<QMetaMethod> clickSignals)
{
    for (const QMetaMethod &click : clickSignals) {
        if (signal == click) {
            // Tab reaches it; a mouse click still leaves focus where it was.
            if (widget->focusPolicy() == Qt::NoFocus)
                widget->setFocusPolicy(Qt::TabFocus);
            return;
        }
    }
}

bool KitClickable::clickableKey(QKeyEvent *event)
{
    // Auto-repeat is left out, so holding Space clicks once. On false the event is untouched, for
    // the caller to handle further.
    if (!isPressKey(event) || !isClickable() || event->isAutoRepeat())
        return false;
    event->accept();
    click();
    return true;
}
