#include "AppModule.h"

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
};

QUICK_TEST_MAIN_WITH_SETUP(kit, KitSetup)
#include "tst_kit.moc"
