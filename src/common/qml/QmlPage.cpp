#include "QmlPage.h"

#include "QuickSceneTextures.h"

#include <QQmlComponent>
#include <QQmlContext>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWidget>

QmlPage::QmlPage(QQuickWidget *view)
    : QObject(view)
    , m_view(view)
    , m_context(new QQmlContext(view->engine()->rootContext(), this))
{
    QuickSceneTextures::attach(view);
}

void QmlPage::setName(const QString &name, const QVariant &value)
{
    m_context->setContextProperty(name, value);
}

void QmlPage::setName(const QString &name, QObject *object)
{
    m_context->setContextProperty(name, object);
}

bool QmlPage::load(const QUrl &url)
{
    // The page shown goes first: the view takes a new root only in place of none.
    delete m_view->rootObject();
    QPointer<QQmlComponent> previous = m_component;
    m_source = url;
    if (url.isEmpty()) {
        m_component = nullptr;
        m_view->setContent(url, nullptr, nullptr);
        delete previous;
        return true;
    }
    // Our pages are resources: the component is ready (or failed) at once.
    m_component = new QQmlComponent(m_view->engine(), url, QQmlComponent::PreferSynchronous, this);
    QObject *root = m_component->isReady() ? m_component->create(m_context) : nullptr;
    m_view->setContent(url, m_component, root);
    delete previous;
    return root != nullptr;
}
