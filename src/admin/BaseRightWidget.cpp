#include "BaseRightWidget.h"

#include "Director.h"
#include "Presenter.h"
#include "QuickWidgetTabEntry.h"

#include <QQmlContext>
#include <QQmlEngine>
#include <QQuickItem>

BaseRightWidget::BaseRightWidget(logic::ou::Director *director, QWidget *parent)
    : QQuickWidget(new QQmlEngine, parent)
    , m_director(director)
{
    engine()->setParent(this);
    setResizeMode(QQuickWidget::SizeRootObjectToView);
    setFocusPolicy(Qt::StrongFocus);
    QuickWidgetTabEntry::attach(this);
    rootContext()->setContextProperty(QStringLiteral("Director"), director);
    rootContext()->setContextProperty(QStringLiteral("Presenter"), director->presenter());
}

void BaseRightWidget::setHelpPage()
{
    // The help page holds nothing of the object last edited: one already
    // shown stays, rather than being built again on every reload.
    const QUrl help(helpPage());
    if (source() == help && rootObject() && status() == QQuickWidget::Ready)
        return;
    setSource(help);
}

void BaseRightWidget::setMainPage()
{
    setSource(QUrl(mainPage()));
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
