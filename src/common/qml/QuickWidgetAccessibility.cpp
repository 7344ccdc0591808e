#include "QuickWidgetAccessibility.h"

#include <QAccessibleWidget>
#include <QApplication>
#include <QEvent>
#include <QHash>
#include <QLineEdit>
#include <QPointer>
#include <QQuickItem>
#include <QQuickWidget>
#include <QQuickWindow>
#include <QStyle>
#include <QtGui/qaccessibleobject.h>
#include <QtQuick/private/qaccessiblequickitem_p.h>
#include <QtQuick/private/qquickaccessibleattached_p.h>
#include <QtQuick/private/qquickitem_p.h>

namespace {

QAccessibleInterface *quickBridgeFactory(const QString &className, QObject *object);

QAccessible::UpdateHandler s_previousUpdateHandler = nullptr;
bool s_installed = false;

// The QML items with an interface of their own directly under `item`: its
// children that are accessible, and the accessible items under those that
// are not (the way Qt Quick counts the children of an accessible item).
//
// An item has an interface exactly when it is marked accessible (an
// `Accessible` property set): the flag is read rather than the factories
// asked, which for every plain item (most of a page) would go through every
// factory for every class of the item, on each question of a screen reader.
bool isAccessibleItem(QQuickItem *item)
{
    return QQuickItemPrivate::get(item)->isAccessible;
}

void collectAccessibleItems(QQuickItem *item, QList<QQuickItem *> &items)
{
    for (QQuickItem *child : item->childItems()) {
        // An item still being made (a page or list row built a slice at a
        // time) is not part of the page yet: its name and the rest of its
        // bindings may not be set.
        if (!QQuickItemPrivate::get(child)->componentComplete)
            continue;
        if (isAccessibleItem(child))
            items << child;
        else
            collectAccessibleItems(child, items);
    }
}

// The nearest accessible item at or above `item`, below the scene's root.
QQuickItem *accessibleItemAt(QQuickItem *item, QQuickItem *contentItem)
{
    for (; item && item != contentItem; item = item->parentItem()) {
        if (isAccessibleItem(item))
            return item;
    }
    return nullptr;
}

// Keeps the scene window where the widget is on the screen: Qt Quick maps
// the items' rectangles through it, and the widget follows only its own moves,
// not its window's.
class QuickBridgePositionKeeper : public QObject
{
public:
    explicit QuickBridgePositionKeeper(QQuickWidget *widget)
        : QObject(widget)
        , m_widget(widget)
    {
        widget->installEventFilter(this);
        if (QWidget *top = widget->window(); top != widget)
            top->installEventFilter(this);
        sync();
    }

    void sync()
    {
        if (!m_widget || !m_widget->quickWindow())
            return;
        const QPoint position = m_widget->mapToGlobal(QPoint(0, 0));
        if (m_widget->quickWindow()->position() != position)
            m_widget->quickWindow()->setPosition(position);
    }

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        switch (event->type()) {
        case QEvent::Move:
        case QEvent::Resize:
        case QEvent::Show:
        case QEvent::ParentChange:
            sync();
            break;
        default:
            break;
        }
        return false;
    }

private:
    QPointer<QQuickWidget> m_widget;
};

void keepPosition(QQuickWidget *widget)
{
    const QString name = QStringLiteral("quickBridgePositionKeeper");
    auto *keeper = dynamic_cast<QuickBridgePositionKeeper *>(
        widget->findChild<QObject *>(name, Qt::FindDirectChildrenOnly));
    if (!keeper) {
        keeper = new QuickBridgePositionKeeper(widget);
        keeper->setObjectName(name);
    }
    keeper->sync();
}

// Makes sure the scene's interface is ours: Qt Quick installs its factory
// when the first page imports QtQuick, after ours, so it would be asked
// first; and an interface made for the window before is replaced.
class QuickSceneInterface;
QuickSceneInterface *sceneInterface(QQuickWindow *window);

// The scene of a QQuickWidget: the one child of the widget's interface, the
// parent of the page's top accessible items.
class QuickSceneInterface : public QAccessibleObject
{
public:
    QuickSceneInterface(QQuickWindow *window, QQuickWidget *host)
        : QAccessibleObject(window)
        , m_host(host)
    {
    }

    QQuickWindow *scene() const { return static_cast<QQuickWindow *>(object()); }
    QQuickWidget *host() const { return m_host; }

    QAccessibleInterface *parent() const override
    {
        return QAccessible::queryAccessibleInterface(m_host.data());
    }
    QWindow *window() const override
    {
        return m_host && m_host->window() ? m_host->window()->windowHandle() : nullptr;
    }
    QAccessible::Role role() const override { return QAccessible::Client; }
    QString text(QAccessible::Text) const override { return QString(); }
    QAccessible::State state() const override
    {
        QAccessible::State state;
        if (!m_host || !m_host->isVisible())
            state.invisible = true;
        return state;
    }
    QRect rect() const override
    {
        if (!m_host)
            return QRect();
        return QRect(m_host->mapToGlobal(QPoint(0, 0)), m_host->size());
    }
    int childCount() const override { return items().size(); }
    QAccessibleInterface *child(int index) const override
    {
        const QList<QQuickItem *> list = items();
        return index >= 0 && index < list.size() ? QAccessible::queryAccessibleInterface(list.at(index))
                                                 : nullptr;
    }
    int indexOfChild(const QAccessibleInterface *child) const override
    {
        if (!child)
            return -1;
        return items().indexOf(qobject_cast<QQuickItem *>(child->object()));
    }
    QAccessibleInterface *childAt(int x, int y) const override
    {
        const QList<QQuickItem *> list = items();
        for (int i = list.size() - 1; i >= 0; --i) {
            QAccessibleInterface *iface = QAccessible::queryAccessibleInterface(list.at(i));
            if (iface && iface->rect().contains(x, y))
                return iface;
        }
        return nullptr;
    }
    QAccessibleInterface *focusChild() const override
    {
        QQuickItem *item = accessibleItemAt(scene()->activeFocusItem(), scene()->contentItem());
        return item ? QAccessible::queryAccessibleInterface(item) : nullptr;
    }

    QList<QQuickItem *> items() const
    {
        QList<QQuickItem *> list;
        if (m_host)
            keepPosition(m_host);
        if (QQuickItem *content = scene()->contentItem())
            collectAccessibleItems(content, list);
        return list;
    }

private:
    QPointer<QQuickWidget> m_host;
};

QuickSceneInterface *sceneInterface(QQuickWindow *window)
{
    if (!window)
        return nullptr;
    QAccessible::removeFactory(quickBridgeFactory);
    QAccessible::installFactory(quickBridgeFactory);
    QAccessibleInterface *iface = QAccessible::queryAccessibleInterface(window);
    if (iface && !dynamic_cast<QuickSceneInterface *>(iface)) {
        QAccessible::deleteAccessibleInterface(QAccessible::uniqueId(iface));
        iface = QAccessible::queryAccessibleInterface(window);
    }
    return dynamic_cast<QuickSceneInterface *>(iface);
}

// An accessible QML item: Qt Quick's own interface, except that on a
// QQuickWidget's page the scene's window (which never shows itself: the
// widget draws the scene) does not make the item invisible, its parent at the
// top of the page is the page's scene, and its window is the widget's. The
// interface is made when the item is (before it has a window), so the page it
// is on is looked up when asked.
class QuickBridgeItemInterface : public QAccessibleQuickItem
{
public:
    explicit QuickBridgeItemInterface(QQuickItem *item)
        : QAccessibleQuickItem(item)
    {
    }

    // A row that can be ticked is told as a check box. The desktop's bridge
    // carries no "checkable" state, and a screen reader says "checked" or
    // "not checked" of a list row only when it has that state, of a check box
    // always: told as a plain row, a member not ticked yet would not be
    // known to be tickable. The row keeps its place, name and toggle action.
    QAccessible::Role role() const override
    {
        const QAccessible::Role own = QAccessibleQuickItem::role();
        if (own != QAccessible::ListItem && own != QAccessible::Cell && own != QAccessible::TreeItem)
            return own;
        // From the item's own Accessible properties: the interface's state
        // asks for the role.
        const QQuickAccessibleAttached *attached = QQuickAccessibleAttached::attachedProperties(item());
        if (attached && attached->state().checkable)
            return QAccessible::CheckBox;
        return own;
    }

    // Only what the keyboard is on says it is focused: Qt Quick marks every
    // item on the way down to the active focus item (the list around its
    // row, the row around its erase button), and the page of a widget that
    // does not have the keyboard keeps its own active focus item.
    QAccessible::State state() const override
    {
        QAccessible::State state = QAccessibleQuickItem::state();
        if (QQuickWidget *widget = host()) {
            state.invisible = !widget->isVisible() || !item()->isVisible() || qFuzzyIsNull(item()->opacity());
        }
        if (state.focused)
            state.focused = holdsKeyboard();
        return state;
    }
    QAccessibleInterface *parent() const override
    {
        QAccessibleInterface *up = QAccessibleQuickItem::parent();
        if (up && up->object() == item()->window() && host())
            return sceneInterface(item()->window());
        return up;
    }
    QWindow *window() const override
    {
        QQuickWidget *widget = host();
        if (!widget)
            return QAccessibleQuickItem::window();
        return widget->window() ? widget->window()->windowHandle() : nullptr;
    }
    QRect rect() const override
    {
        if (QQuickWidget *widget = host())
            keepPosition(widget);
        return QAccessibleQuickItem::rect();
    }

    // A field that hides what is typed (a password) shows on the bus what it
    // shows on the screen: Qt Quick's own interface would give the text.
    // Qt Quick also answers no name for an item it marks as a password edit
    // (once its echo mode changes while a screen reader listens), whatever
    // its Accessible.name says; such a field names itself again through its
    // "accessibleName" property, which the page's field declares for that.
    QString text(QAccessible::Text kind) const override
    {
        if (kind == QAccessible::Value && isMasked())
            return shownText();
        const QString own = QAccessibleQuickItem::text(kind);
        if (kind == QAccessible::Name && own.isEmpty()) {
            const QQuickAccessibleAttached *attached = QQuickAccessibleAttached::attachedProperties(item());
            if (attached && attached->passwordEdit())
                return item()->property("accessibleName").toString();
        }
        return own;
    }
    QString text(int startOffset, int endOffset) const override
    {
        if (isMasked())
            return shownText().mid(startOffset, qMax(0, endOffset - startOffset));
        return QAccessibleQuickItem::text(startOffset, endOffset);
    }
    QString textBeforeOffset(int offset, QAccessible::TextBoundaryType type, int *start,
                             int *end) const override
    {
        if (isMasked())
            return wholeShownText(start, end);
        return QAccessibleQuickItem::textBeforeOffset(offset, type, start, end);
    }
    QString textAfterOffset(int offset, QAccessible::TextBoundaryType type, int *start,
                            int *end) const override
    {
        if (isMasked())
            return wholeShownText(start, end);
        return QAccessibleQuickItem::textAfterOffset(offset, type, start, end);
    }
    QString textAtOffset(int offset, QAccessible::TextBoundaryType type, int *start, int *end) const override
    {
        if (isMasked())
            return wholeShownText(start, end);
        return QAccessibleQuickItem::textAtOffset(offset, type, start, end);
    }
    int characterCount() const override
    {
        return isMasked() ? shownText().size() : QAccessibleQuickItem::characterCount();
    }

private:
    bool holdsKeyboard() const
    {
        QQuickWindow *scene = item()->window();
        if (!scene || !item()->hasActiveFocus())
            return false;
        if (QQuickWidget *widget = host(); widget && !widget->hasFocus())
            return false;
        return accessibleItemAt(scene->activeFocusItem(), scene->contentItem()) == item();
    }
    // TextInput.Normal is 0; Password, NoEcho and PasswordEchoOnEdit hide the text.
    bool isMasked() const
    {
        const QVariant echo = item()->property("echoMode");
        return echo.isValid() && echo.toInt() != 0;
    }
    QString shownText() const { return item()->property("displayText").toString(); }
    QString wholeShownText(int *start, int *end) const
    {
        const QString shown = shownText();
        *start = 0;
        *end = shown.size();
        return shown;
    }

    QQuickWidget *host() const
    {
        QQuickWindow *window = item()->window();
        if (window != m_window) {
            m_window = window;
            m_host = QuickWidgetAccessibility::hostOf(window);
        }
        return m_host;
    }

    mutable QPointer<QQuickWindow> m_window;
    mutable QPointer<QQuickWidget> m_host;
};

// A QQuickWidget: the widget as it is, with its scene as its one child.
class QuickWidgetInterface : public QAccessibleWidget
{
public:
    explicit QuickWidgetInterface(QQuickWidget *widget)
        : QAccessibleWidget(widget)
    {
        keepPosition(widget);
    }

    QQuickWidget *quickWidget() const { return static_cast<QQuickWidget *>(widget()); }

    // A page shown as a window of its own (the group call's) is a window to
    // a screen reader, not a pane with no window around it.
    QAccessible::Role role() const override
    {
        return widget()->isWindow() ? QAccessible::Window : QAccessible::Client;
    }

    int childCount() const override { return scene() ? 1 : 0; }
    QAccessibleInterface *child(int index) const override { return index == 0 ? scene() : nullptr; }
    int indexOfChild(const QAccessibleInterface *child) const override
    {
        return child && child == scene() ? 0 : -1;
    }
    QAccessibleInterface *childAt(int x, int y) const override
    {
        QuickSceneInterface *page = scene();
        if (!page)
            return nullptr;
        QAccessibleInterface *inside = page->childAt(x, y);
        return inside ? inside : (page->rect().contains(x, y) ? page : nullptr);
    }
    QAccessibleInterface *focusChild() const override
    {
        QuickSceneInterface *page = scene();
        return page ? page->focusChild() : nullptr;
    }
    // Focus passes on to the page's items, which say what they are: the
    // widget itself is no stop of its own once the page has any.
    QAccessible::State state() const override
    {
        QAccessible::State state = QAccessibleWidget::state();
        QuickSceneInterface *page = scene();
        if (page && page->childCount() > 0) {
            state.focusable = false;
            state.focused = false;
        }
        return state;
    }
    QStringList actionNames() const override
    {
        QStringList names = QAccessibleWidget::actionNames();
        if (!state().focusable)
            names.removeAll(setFocusAction());
        return names;
    }

private:
    QuickSceneInterface *scene() const { return sceneInterface(quickWidget()->quickWindow()); }
};

// The application without the scene windows of QQuickWidgets among its
// top-level windows: they are in the tree under their widgets.
class QuickBridgeApplicationInterface : public QAccessibleApplication
{
public:
    int childCount() const override { return windows().size(); }
    QAccessibleInterface *child(int index) const override
    {
        const QList<QAccessibleInterface *> list = windows();
        return index >= 0 && index < list.size() ? list.at(index) : nullptr;
    }
    int indexOfChild(const QAccessibleInterface *child) const override
    {
        return windows().indexOf(const_cast<QAccessibleInterface *>(child));
    }
    QAccessibleInterface *focusChild() const override
    {
        QAccessibleInterface *focus = QAccessibleApplication::focusChild();
        // A scene's window is never active itself; its widget's window is.
        return focus && dynamic_cast<QuickSceneInterface *>(focus) ? nullptr : focus;
    }

private:
    QList<QAccessibleInterface *> windows() const
    {
        QList<QAccessibleInterface *> list;
        const int count = QAccessibleApplication::childCount();
        for (int i = 0; i < count; ++i) {
            QAccessibleInterface *window = QAccessibleApplication::child(i);
            if (!window)
                continue;
            auto *quick = qobject_cast<QQuickWindow *>(window->object());
            if (quick && QuickWidgetAccessibility::hostOf(quick))
                continue;
            list << window;
        }
        return list;
    }
};

QAccessibleInterface *quickBridgeFactory(const QString &className, QObject *object)
{
    // An item with an accessible role is claimed at its own class, before Qt
    // Quick's factory sees it as a QQuickItem.
    if (auto *item = qobject_cast<QQuickItem *>(object))
        return isAccessibleItem(item) ? new QuickBridgeItemInterface(item) : nullptr;
    if (className == QLatin1String("QQuickWidget"))
        return new QuickWidgetInterface(static_cast<QQuickWidget *>(object));
    if (className == QLatin1String("QQuickWindow")) {
        auto *window = static_cast<QQuickWindow *>(object);
        if (QQuickWidget *host = QuickWidgetAccessibility::hostOf(window))
            return new QuickSceneInterface(window, host);
        return nullptr;
    }
    if (object == qApp && className == QLatin1String("QApplication"))
        return new QuickBridgeApplicationInterface;
    return nullptr;
}

void forwardUpdate(QAccessibleEvent *event)
{
    if (s_previousUpdateHandler) {
        s_previousUpdateHandler(event);
        return;
    }
    // With no handler before ours, Qt hands the event to the platform.
    QAccessible::UpdateHandler ours = QAccessible::installUpdateHandler(nullptr);
    QAccessible::updateAccessibility(event);
    QAccessible::installUpdateHandler(ours);
}

// What a line edit that hides its text (a password) shows in place of
// `length` characters; a null string for any other object.
QString maskFor(QObject *object, int length)
{
    auto *edit = qobject_cast<QLineEdit *>(object);
    if (!edit || edit->echoMode() == QLineEdit::Normal)
        return QString();
    const QChar mask(edit->style()->styleHint(QStyle::SH_LineEdit_PasswordCharacter, nullptr, edit));
    // NoEcho shows nothing, yet the length says a key was taken.
    return QString(length, mask.isNull() ? QChar(0x25cf) : mask);
}

// The text events of a line edit that hides its text carry what it shows:
// Qt 5.15 puts the typed characters themselves into them (Qt Quick's text
// input sends none), and the platform bridge sends those to every listener
// on the bus, where a screen reader may even speak them.
bool forwardMaskedText(QAccessibleEvent *event)
{
    switch (event->type()) {
    case QAccessible::TextInserted: {
        auto *inserted = static_cast<QAccessibleTextInsertEvent *>(event);
        const QString mask = maskFor(event->object(), inserted->textInserted().size());
        if (mask.isNull())
            return false;
        QAccessibleTextInsertEvent masked(event->object(), inserted->changePosition(), mask);
        masked.setCursorPosition(inserted->cursorPosition());
        forwardUpdate(&masked);
        return true;
    }
    case QAccessible::TextRemoved: {
        auto *removed = static_cast<QAccessibleTextRemoveEvent *>(event);
        const QString mask = maskFor(event->object(), removed->textRemoved().size());
        if (mask.isNull())
            return false;
        QAccessibleTextRemoveEvent masked(event->object(), removed->changePosition(), mask);
        masked.setCursorPosition(removed->cursorPosition());
        forwardUpdate(&masked);
        return true;
    }
    case QAccessible::TextUpdated: {
        auto *updated = static_cast<QAccessibleTextUpdateEvent *>(event);
        const QString removedMask = maskFor(event->object(), updated->textRemoved().size());
        if (removedMask.isNull())
            return false;
        QAccessibleTextUpdateEvent masked(event->object(), updated->changePosition(), removedMask,
                                          maskFor(event->object(), updated->textInserted().size()));
        masked.setCursorPosition(updated->cursorPosition());
        forwardUpdate(&masked);
        return true;
    }
    default:
        return false;
    }
}

void quickBridgeUpdateHandler(QAccessibleEvent *event)
{
    if (forwardMaskedText(event))
        return;
    QObject *object = event->object();
    // A widget that gives the keyboard up with nothing to take it
    // (QWidget::clearFocus) is told by Qt as one that takes it: a screen
    // reader would speak it as focused, and find it gone when it asks if
    // its page goes next. Nothing has the keyboard: nothing is told.
    if (event->type() == QAccessible::Focus && object && object->isWidgetType()
        && !QApplication::focusWidget() && !static_cast<QWidget *>(object)->hasFocus())
        return;
    if (auto *widget = qobject_cast<QQuickWidget *>(object)) {
        // The widget took focus: the item inside it that has focus is what
        // a listener wants to hear about.
        if (event->type() == QAccessible::Focus) {
            QQuickWindow *window = widget->quickWindow();
            if (QuickSceneInterface *page = sceneInterface(window)) {
                if (QAccessibleInterface *item = page->focusChild()) {
                    QAccessibleEvent focus(item->object(), QAccessible::Focus);
                    forwardUpdate(&focus);
                    return;
                }
            }
        }
    } else if (auto *item = qobject_cast<QQuickItem *>(object)) {
        // An item of a page whose widget does not have the keyboard takes
        // focus only inside its page (a record page opened beside the list
        // the keyboard stays in): the keyboard, and its mark, are elsewhere.
        // It is told when its widget takes the keyboard.
        if (event->type() == QAccessible::Focus) {
            QQuickWidget *widget = QuickWidgetAccessibility::hostOf(item->window());
            if (widget && !widget->hasFocus())
                return;
        }
        // An item taken out of its scene (its page being destroyed, a parent
        // at a time) counts as shown again once no parent hides it: nothing
        // comes into view, and a notification among them would be spoken,
        // with a text it no longer has when asked.
        if (event->type() == QAccessible::ObjectShow && !item->window())
            return;
        sceneInterface(item->window());
    } else if (auto *window = qobject_cast<QQuickWindow *>(object)) {
        sceneInterface(window);
    }
    forwardUpdate(event);
}

} // namespace

void QuickWidgetAccessibility::install()
{
    if (s_installed)
        return;
    s_installed = true;
    QAccessible::installFactory(quickBridgeFactory);
    s_previousUpdateHandler = QAccessible::installUpdateHandler(quickBridgeUpdateHandler);
}

QQuickWidget *QuickWidgetAccessibility::hostOf(QQuickWindow *window)
{
    if (!window || !qobject_cast<QApplication *>(QCoreApplication::instance()))
        return nullptr;
    // Asked on every question about the application's windows: the hosts
    // found by one look through all widgets are kept (a widget keeps its
    // scene window for life), and looked for again only for a window none
    // of them has.
    static QHash<QQuickWindow *, QPointer<QQuickWidget>> s_hosts;
    const auto known = s_hosts.constFind(window);
    if (known != s_hosts.constEnd() && known.value() && known.value()->quickWindow() == window)
        return known.value();
    s_hosts.clear();
    QQuickWidget *host = nullptr;
    const QWidgetList widgets = QApplication::allWidgets();
    for (QWidget *widget : widgets) {
        auto *quick = qobject_cast<QQuickWidget *>(widget);
        if (!quick || !quick->quickWindow())
            continue;
        s_hosts.insert(quick->quickWindow(), quick);
        if (quick->quickWindow() == window)
            host = quick;
    }
    return host;
}
