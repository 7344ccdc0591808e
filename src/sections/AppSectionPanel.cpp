#include "AppSectionPanel.h"

#include "QmlPage.h"
#include "SharedQmlEngine.h"

const QUrl AppSectionPanel::kSource(QStringLiteral("qrc:/qml/Component/AppSectionPanel.qml"));

AppSectionPanel::AppSectionPanel(QObject *sections, QWidget *parent)
    : QQuickWidget(SharedQmlEngine::engine(), parent)
    , m_page(new QmlPage(this))
{
    m_page->setName(QStringLiteral("sections"), sections);
    setResizeMode(QQuickWidget::SizeRootObjectToView);
    m_page->load(kSource);
}

#include "moc_AppSectionPanel.cpp"
