#include "AppModule.h"
#include "ImageProvider.h"

#include <QQmlEngine>

#include <QQuickStyle>
#include <QtQuickTest>

class KitSetup : public QObject
{
    Q_OBJECT

public Q_SLOTS:
    void applicationAvailable()
    {
        QQuickStyle::setStyle(QStringLiteral("Material"));
        Quorvel::AppModule::registerQmlTypes();
    }
    // As the window's engine has it: the pictures drawn in the palette's colours.
    void qmlEngineAvailable(QQmlEngine *engine)
    {
        engine->addImageProvider(ImageProvider::scheme(), new ImageProvider);
    }
};

QUICK_TEST_MAIN_WITH_SETUP(kit, KitSetup)
#include "tst_kit.moc"
