/*
 * Loads the navigation bar's page into a Qt Quick view and reports when a build in slices has
 * ended.
 */
#include "AppSectionPanel.h"

#include "QmlPage.h"
#include "SharedQmlEngine.h"

const QUrl AppSectionPanel::kSource(QStringLiteral("qrc:/qml/Component/AppSectionPanel.qml"));

AppSectionPanel::AppSectionPanel(QObject *sections, QWidget *parent)
    : QQuickWidget(SharedQmlEngine::engine(), parent)
    , m_page(new QmlPage(this))
{
    // Named before load(), so the page can read it from its first binding on.
    m_page->setName(QStringLiteral("sections"), sections);
    setResizeMode(QQuickWidget::SizeRootObjectToView);
    m_page->load(kSource);
    // The view reports its status when it takes the page's root, made or not.
    if (m_page->isBuilding()) {
        // Connected only when load() left work over: a bar finished at once never emits built(),
        // so callers ask isBuilding() first.
        connect(this, &QQuickWidget::statusChanged, this, [this] {
            if (!m_page->isBuilding())
                Q_EMIT built();
        });
    }
}

bool AppSectionPanel::isBuilding() const
{
    return m_page->isBuilding();
}

#include "moc_AppSectionPanel.cpp"
