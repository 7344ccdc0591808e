#include "BaseRightWidget.h"

#include "Director.h"
#include "Presenter.h"
#include "QmlPage.h"
#include "QuickWidgetTabEntry.h"
#include "SharedQmlEngine.h"

#include <QQuickItem>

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
    // The help page holds nothing of the object last edited: one already
    // shown stays, rather than being built again on every reload.
    const QUrl help(helpPage());
    if (source() == help && rootObject() && status() == QQuickWidget::Ready)
        return;
    m_page->load(help);
}

void BaseRightWidget::setMainPage()
{
    m_page->load(QUrl(mainPage()));
    if (QQuickItem *root = rootObject()) {
        if (root->metaObject()->indexOfSignal("closePage()") >= 0)
            connect(root, SIGNAL(closePage()), this, SLOT(setHelpPage()), Qt::QueuedConnection);
    }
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
    const QByteArray signature = QByteArray(function) + "(QVariant)";
    if (root->metaObject()->indexOfMethod(signature) >= 0)
        QMetaObject::invokeMethod(root, function, Q_ARG(QVariant, argument));
}

#include "moc_BaseRightWidget.cpp"
