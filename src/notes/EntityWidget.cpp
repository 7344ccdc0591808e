#include "EntityWidget.h"

#include "Director.h"
#include "Node.h"
#include "NoteQmlTypes.h"
#include "QmlPage.h"
#include "QuickWidgetTabEntry.h"
#include "SharedQmlEngine.h"
#include "notes_logging.h"

#include <QQuickItem>

EntityWidget::EntityWidget(logic::note::Director *director, QWidget *parent)
    : QQuickWidget(SharedQmlEngine::engine(), parent)
    , m_director(director)
    , m_page(new QmlPage(this))
{
    logic::note::registerNodeType();
    logic::note::registerKindTypes();
    setResizeMode(QQuickWidget::SizeRootObjectToView);
    // Focus only while a record shows: an empty page is no Tab stop.
    setFocusPolicy(Qt::NoFocus);
    QuickWidgetTabEntry::attach(this);
    m_page->setName(QStringLiteral("Director"), director);
    m_page->setName(QStringLiteral("currentNode"), static_cast<QObject *>(nullptr));
    m_page->setName(QStringLiteral("isCreate"), false);
}

void EntityWidget::setOpener(QQuickWidget *list, QQuickItem *control)
{
    m_openerView = list;
    m_opener = control;
}

void EntityWidget::setNode(logic::note::Node *node, bool isCreate)
{
    unloadPage();
    m_node = node;
    if (!node)
        return;
    // A record that goes (a reload of the vault) takes its page with it.
    m_nodeGone = connect(node, &QObject::destroyed, this, &EntityWidget::closePage);
    m_page->setName(QStringLiteral("currentNode"), node);
    m_page->setName(QStringLiteral("isCreate"), isCreate);
    m_page->load(node->qmlPage());
    QQuickItem *page = rootObject();
    if (!page) {
        qCWarning(noteDirectorLogger) << "record page did not load:" << errors();
        return;
    }
    callPage("data2view", false);
    callPage("open", false);
    // Queued: the slots run after the page's own handler has returned.
    connect(page, SIGNAL(create()), this, SLOT(createNode()), Qt::QueuedConnection);
    connect(page, SIGNAL(change()), this, SLOT(changeNode()), Qt::QueuedConnection);
    connect(page, SIGNAL(close()), this, SLOT(closePage()), Qt::QueuedConnection);
    connect(page, SIGNAL(cancel()), this, SLOT(revertData()), Qt::QueuedConnection);
    setFocusPolicy(Qt::StrongFocus);
    page->forceActiveFocus();
}

void EntityWidget::takeKeyboard()
{
    QQuickItem *page = rootObject();
    if (!page || !isVisible() || !isEnabled())
        return;
    // In the page's own scene first, so that the widget's focus lands on the
    // field and not on the page around the fields.
    QQuickItem *first = page->nextItemInFocusChain(true);
    if (first && page->isAncestorOf(first) && first->isVisible() && first->isEnabled())
        first->forceActiveFocus(Qt::OtherFocusReason);
    setFocus(Qt::OtherFocusReason);
}

void EntityWidget::createNode()
{
    if (!m_node)
        return;
    m_director->createOldNode(m_node);
    m_page->setName(QStringLiteral("isCreate"), false);
}

void EntityWidget::changeNode()
{
    if (m_node)
        m_director->updateOldNode(m_node);
}

void EntityWidget::closePage()
{
    // Unloaded, the page leaves the keyboard on this empty widget, which a
    // screen reader says as an unnamed pane.
    const bool hadKeyboard = hasFocus();
    unloadPage();
    if (hadKeyboard)
        giveKeyboardBack();
}

void EntityWidget::giveKeyboardBack()
{
    QQuickWidget *view = m_openerView;
    if (!view || view->window() != window() || !view->isVisible() || !view->isEnabled())
        return;
    view->setFocus(Qt::OtherFocusReason);
    QQuickItem *control = m_opener;
    if (control && control->window() == view->quickWindow() && control->isVisible() && control->isEnabled())
        control->forceActiveFocus(Qt::OtherFocusReason);
}

void EntityWidget::unloadPage()
{
    disconnect(m_nodeGone);
    if (QQuickItem *page = rootObject())
        page->disconnect(this);
    setFocusPolicy(Qt::NoFocus);
    m_page->load(QUrl());
    m_node = nullptr;
    m_page->setName(QStringLiteral("currentNode"), static_cast<QObject *>(nullptr));
}

void EntityWidget::revertData()
{
}

void EntityWidget::showOk()
{
    callPage("showOk", true);
}

void EntityWidget::showError()
{
    callPage("showError", true);
}

void EntityWidget::callPage(const char *function, bool withMessage)
{
    QQuickItem *page = rootObject();
    if (!page)
        return;
    if (withMessage)
        QMetaObject::invokeMethod(page, function, Q_ARG(QVariant, QVariant(QString())));
    else
        QMetaObject::invokeMethod(page, function);
}

#include "moc_EntityWidget.cpp"
