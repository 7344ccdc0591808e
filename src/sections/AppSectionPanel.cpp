#include "AppSectionPanel.h"

#include "SingletoneBase.h"

#include <QQmlContext>
#include <QQmlEngine>

namespace {

// Reads the singleton registry. The application object is its one entry, and
// its QML engine is its direct child.
class RegistryEngineLookup : public SingletoneBase
{
public:
    static QQmlEngine *find()
    {
        for (SingletoneBase *instance : s_instances) {
            if (!instance || !instance->object())
                continue;
            auto *engine = instance->object()->findChild<QQmlEngine *>(QString(), Qt::FindDirectChildrenOnly);
            if (engine)
                return engine;
        }
        return nullptr;
    }
};

} // namespace

const QUrl AppSectionPanel::kSource(QStringLiteral("qrc:/qml/Component/AppSectionPanel.qml"));

AppSectionPanel::AppSectionPanel(QObject *sections, QWidget *parent)
    : AppSectionPanel(sections, applicationEngine(), parent)
{
}

AppSectionPanel::AppSectionPanel(QObject *sections, QQmlEngine *engine, QWidget *parent)
    : QQuickWidget(engine, parent)
{
    setUp(sections);
}

QQmlEngine *AppSectionPanel::applicationEngine()
{
    return RegistryEngineLookup::find();
}

void AppSectionPanel::setUp(QObject *sections)
{
    rootContext()->setContextProperty(QStringLiteral("sections"), sections);
    setResizeMode(QQuickWidget::SizeRootObjectToView);
    setSource(kSource);
}

#include "moc_AppSectionPanel.cpp"
