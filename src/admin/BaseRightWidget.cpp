/*
 * Switches one Qt Quick view between a help page and a main page and calls the loaded QML root by
 * function name. Opening the main page remembers which control had the keyboard, and returning to
 * the help page hands it back. Messages from the Director that arrive while a page is being built
 * are kept, a later one replacing an earlier one, and shown once the help page is ready.
 */
#include "BaseRightWidget.h"

#include "Director.h"
#include "Presenter.h"
#include "QmlPage.h"
#include "QuickWidgetTabEntry.h"
#include "SharedQmlEngine.h"

#include <QApplication>
#include <QQuickItem>

#include <utility>

BaseRightWidget::BaseRightWidget(logic::ou::Director *director, QWidget *parent)
    : QQuickWidget(SharedQmlEngine::engine(), parent)
    , m_director(director)
    , m_page(new QmlPage(this))
{
    setResizeMode(QQuickWidget::SizeRootObjectToView);
    setFocusPolicy(Qt::StrongFocus);
    QuickWidgetTabEntry::attach(this);
    setName(QStringLiteral("Director"), director);
    setName(QStringLiteral("Presenter"), director->presenter());
    connect(director, &logic::ou::Director::okMessage, this, [this](const QString &message) {
        // noticeInPlace() has to be read here, during the signal, because the Director sets it
        // only around that one emit. The function names are literals, so keeping the bare pointer
        // is enough.
        keepWhileBuilding(m_director->noticeInPlace() ? "showNotice" : "showOk", message);
    });
    connect(director, &logic::ou::Director::errorMessage, this,
            [this](const QString &message) { keepWhileBuilding("showError", message); });
}

void BaseRightWidget::keepWhileBuilding(const char *function, const QString &message)
{
    if (!m_page->isBuilding())
        return;
    m_keptFunction = function;
    m_keptMessage = message;
}

void BaseRightWidget::showKept()
{
    const char *function = std::exchange(m_keptFunction, nullptr);
    if (function)
        callRoot(function, std::exchange(m_keptMessage, QString()));
}

QQmlContext *BaseRightWidget::pageContext() const
{
    return m_page->context();
}

void BaseRightWidget::setName(const QString &name, const QVariant &value)
{
    m_page->setName(name, value);
}

void BaseRightWidget::setName(const QString &name, QObject *object)
{
    m_page->setName(name, object);
}

void BaseRightWidget::setHelpPage()
{
    // The keyboard leaves a main page that goes for the control it came
    // from, before the page's items go.
    QWidget *opener = m_opener;
    m_opener = nullptr;
    callRoot("leavePage");
    // Focus moves only if this view still has it and the opener can take it in the same window; a
    // user who has already clicked elsewhere is left there.
    if (opener && hasFocus() && opener->window() == window() && opener->isVisible() && opener->isEnabled())
        opener->setFocus(Qt::OtherFocusReason);
    // The help page holds nothing of the object last edited: one already
    // shown stays, rather than being built again on every reload.
    const QUrl help(helpPage());
    // A help page still being built counts as shown too: its load keeps its callback, and the
    // message kept so far stays for it.
    if (m_page->source() == help
        && (m_page->isBuilding() || (rootObject() && status() == QQuickWidget::Ready)))
        return;
    m_keptFunction = nullptr;
    m_page->load(help, [this] { showKept(); });
}

void BaseRightWidget::setMainPage()
{
    // Asked before the load replaces the page. A create button in the same window is remembered;
    // this view itself or a widget of another window is not.
    QWidget *focused = QApplication::focusWidget();
    m_opener = focused && focused != this && focused->window() == window() ? focused : nullptr;
    m_keptFunction = nullptr;
    m_page->load(QUrl(mainPage()));
    if (QQuickItem *root = rootObject()) {
        // Queued, because closePage comes from the very page that setHelpPage replaces: called
        // directly, the root could go while its own handler is still running.
        if (root->metaObject()->indexOfSignal("closePage()") >= 0)
            connect(root, SIGNAL(closePage()), this, SLOT(setHelpPage()), Qt::QueuedConnection);
    }
}

void BaseRightWidget::takeKeyboard()
{
    // The field first, so that the page's first Tab stop (the pages around
    // the fields) is never told as focused on the way.
    callRoot("focusFirstField");
    setFocus(Qt::OtherFocusReason);
}

void BaseRightWidget::showOk()
{
    callRoot("showOk", QString());
}

void BaseRightWidget::showError()
{
    callRoot("showError", QString());
}

void BaseRightWidget::callQMLClearFunction()
{
    callRoot("clear");
}

void BaseRightWidget::callRoot(const char *function)
{
    QQuickItem *root = rootObject();
    if (!root)
        return;
    const QByteArray signature = QByteArray(function) + "()";
    if (root->metaObject()->indexOfMethod(signature) >= 0)
        QMetaObject::invokeMethod(root, function);
}

void BaseRightWidget::callRoot(const char *function, const QVariant &argument)
{
    QQuickItem *root = rootObject();
    if (!root)
        return;
    // A QML function with an untyped parameter appears as taking a QVariant, so showOk is looked
    // up as "showOk(QVariant)"; a root without it is left alone.
    const QByteArray signature = QByteArray(function) + "(QVariant)";
    if (root->metaObject()->indexOfMethod(signature) >= 0)
        QMetaObject::invokeMethod(root, function, Q_ARG(QVariant, argument));
}

#include "moc_BaseRightWidget.cpp"
