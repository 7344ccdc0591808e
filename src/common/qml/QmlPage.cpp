#include "QmlPage.h"

#include "HiddenViewPicture.h"
#include "QuickSceneTextures.h"

#include <QCoreApplication>
#include <QEvent>
#include <QFocusEvent>
#include <QLoggingCategory>
#include <QQmlComponent>
#include <QQmlContext>
#include <QQmlEngine>
#include <QQmlIncubator>
#include <QQuickItem>
#include <QQuickWidget>

#include <utility>

namespace {

Q_LOGGING_CATEGORY(lcQmlPage, "quorvel.qml.page")

int g_aheadDepth = 0;
int g_slicedDepth = 0;

} // namespace

// Builds a page's objects asynchronously and hands the root to the page.
class QmlPage::Incubator : public QQmlIncubator
{
public:
    explicit Incubator(QmlPage *page)
        : QQmlIncubator(QQmlIncubator::Asynchronous)
        , m_page(page)
    {
    }

protected:
    void statusChanged(Status status) override
    {
        if (status == Ready) {
            m_page->show(object());
        } else if (status == Error) {
            qCWarning(lcQmlPage) << "page not built:" << m_page->m_source << errors();
            m_page->show(nullptr);
        }
    }

private:
    QmlPage *m_page;
};

QmlPage::Ahead::Ahead()
{
    ++g_aheadDepth;
}

QmlPage::Ahead::~Ahead()
{
    --g_aheadDepth;
}

QmlPage::Sliced::Sliced()
{
    ++g_slicedDepth;
}

QmlPage::Sliced::~Sliced()
{
    --g_slicedDepth;
}

QmlPage::QmlPage(QQuickWidget *view)
    : QObject(view)
    , m_view(view)
    , m_context(new QQmlContext(view->engine()->rootContext(), this))
{
    QuickSceneTextures::attach(view);
    HiddenViewPicture::attach(view);
}

QmlPage::~QmlPage()
{
    // A page still being built goes with its objects.
    if (m_incubator)
        m_incubator->clear();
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
    return load(url, {});
}

bool QmlPage::load(const QUrl &url, std::function<void()> ready)
{
    // A page still being built for an earlier url is not wanted any more.
    if (m_incubator) {
        m_incubator->clear();
        m_incubator.reset();
        m_view->removeEventFilter(this);
    }
    m_finishOnShow = false;
    // The page shown goes first: the view takes a new root only in place of none.
    delete m_view->rootObject();
    QPointer<QQmlComponent> previous = m_component;
    m_source = url;
    m_ready = std::move(ready);
    if (url.isEmpty()) {
        m_component = nullptr;
        m_view->setContent(url, nullptr, nullptr);
        delete previous;
        return true;
    }
    if (g_aheadDepth > 0 || g_slicedDepth > 0) {
        // Ahead, nothing waits: the page's types are read on the engine's
        // loader thread, then its objects made a slice at a time.
        m_incubator = std::make_unique<Incubator>(this);
        // Sliced, a view on show waits for them as well.
        m_finishOnShow = g_slicedDepth == 0;
        m_view->installEventFilter(this);
        m_component = new QQmlComponent(m_view->engine(), url, QQmlComponent::Asynchronous, this);
        delete previous;
        if (m_component->isLoading())
            connect(m_component, &QQmlComponent::statusChanged, this, &QmlPage::incubate);
        else
            incubate();
        return m_incubator || m_view->rootObject() != nullptr;
    }
    // Our pages are resources: the component is ready (or failed) at once.
    m_component = new QQmlComponent(m_view->engine(), url, QQmlComponent::PreferSynchronous, this);
    delete previous;
    QObject *root = m_component->isReady() ? m_component->create(m_context) : nullptr;
    show(root);
    return root != nullptr;
}

void QmlPage::incubate()
{
    if (!m_incubator || m_incubator->status() != QQmlIncubator::Null || !m_component
        || m_component->isLoading())
        return;
    disconnect(m_component, &QQmlComponent::statusChanged, this, &QmlPage::incubate);
    if (!m_component->isReady()) {
        qCWarning(lcQmlPage) << "page not built:" << m_source << m_component->errors();
        show(nullptr);
        return;
    }
    m_component->create(*m_incubator, m_context);
}

bool QmlPage::isBuilding() const
{
    return m_incubator != nullptr;
}

void QmlPage::finish()
{
    if (!m_incubator)
        return;
    // Its types first, if they are still being read.
    if (m_component && m_component->isLoading()) {
        m_component->loadUrl(m_source, QQmlComponent::PreferSynchronous);
        incubate();
    }
    if (m_incubator && m_incubator->isLoading())
        m_incubator->forceCompletion();
}

bool QmlPage::eventFilter(QObject *watched, QEvent *event)
{
    if (watched != m_view)
        return QObject::eventFilter(watched, event);
    switch (event->type()) {
    case QEvent::Show:
        // Shown before it was built: built now, before its first picture,
        // unless a visit shows it (the rest comes a slice at a time).
        if (m_finishOnShow && g_slicedDepth == 0)
            finish();
        break;
    case QEvent::KeyPress:
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick:
    case QEvent::Wheel:
    case QEvent::TouchBegin:
        // The user acts on the page: it is there to take the input.
        finish();
        break;
    default:
        break;
    }
    return QObject::eventFilter(watched, event);
}

void QmlPage::show(QObject *root)
{
    const bool builtLater = m_incubator != nullptr;
    if (m_incubator) {
        m_view->removeEventFilter(this);
        // Kept: this runs inside the incubator's own report.
        m_spent = std::move(m_incubator);
    }
    m_view->setContent(m_source, m_component, root);
    if (root && m_ready) {
        const std::function<void()> ready = std::exchange(m_ready, {});
        ready();
    }
    // A view that took the focus while its page was being built (a section
    // entered by the keyboard) takes it again now: its first control gets it.
    if (builtLater && root && m_view->hasFocus()) {
        QFocusEvent again(QEvent::FocusIn, Qt::OtherFocusReason);
        QCoreApplication::sendEvent(m_view, &again);
    }
}
