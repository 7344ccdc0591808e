#include "AppModule.h"
#include "ImageProvider.h"
#include "TestRunner.h"

#include <QDirIterator>
#include <QQmlComponent>
#include <QQmlContext>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickStyle>
#include <QQuickWindow>
#include <QtTest>

#include <memory>

namespace {

QStringList g_messages;

void collectMessages(QtMsgType type, const QMessageLogContext &, const QString &message)
{
    if (type != QtDebugMsg && type != QtInfoMsg)
        g_messages << message;
}

} // namespace

// Every file of the QML kit is instantiated inside a page root, shown and drawn;
// any QML error or warning on the way fails the file.
class TestKitLoad : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        QQuickStyle::setStyle(QStringLiteral("Material"));
        Quorvel::AppModule::registerQmlTypes();
    }

    // The files the kit's own resource file lists.
    static QSet<QString> kitFiles()
    {
        QSet<QString> files;
        QFile qrc(QStringLiteral(QUORVEL_SOURCE_DIR "/resources/qml_kit.qrc"));
        if (!qrc.open(QIODevice::ReadOnly))
            return files;
        const QRegularExpression entry(QStringLiteral("<file>([^<]+)</file>"));
        auto it = entry.globalMatch(QString::fromUtf8(qrc.readAll()));
        while (it.hasNext())
            files.insert(it.next().captured(1));
        return files;
    }

    void loadsWithoutWarnings_data()
    {
        QTest::addColumn<QString>("path");
        int files = 0;
        for (const char *folder : {":/qml/Component", ":/qml/Utils", ":/qml/ItemDialog", ":/qml/AdminMenu"}) {
            QDirIterator it(QString::fromLatin1(folder), {QStringLiteral("*.qml")}, QDir::Files,
                            QDirIterator::Subdirectories);
            while (it.hasNext()) {
                const QString path = it.next();
                // The section panel lives beside the kit but needs the
                // application's module; its own test loads it.
                if (path.endsWith(QLatin1String("/AppSectionPanel.qml")))
                    continue;
                // The administration pages share these folders but need their
                // controller's context; their own tests load them.
                if (!kitFiles().contains(path.mid(2)))
                    continue;
                QTest::newRow(qPrintable(path.mid(6))) << path;
                ++files;
            }
        }
        QVERIFY(files > 30);
    }
    void loadsWithoutWarnings()
    {
        QFETCH(QString, path);
        QQmlEngine engine;
        // As the window's engine has it: the pictures drawn in the palette's colours.
        engine.addImageProvider(ImageProvider::scheme(), new ImageProvider);
        QQuickWindow window;
        window.resize(640, 480);

        QQmlComponent pageComponent(&engine, QUrl(QStringLiteral("qrc:/qml/Utils/MainItem.qml")));
        std::unique_ptr<QObject> pageObject(pageComponent.create());
        QVERIFY2(pageObject, qPrintable(pageComponent.errorString()));
        auto *page = qobject_cast<QQuickItem *>(pageObject.get());
        page->setSize(QSizeF(640, 480));
        page->setParentItem(window.contentItem());

        g_messages.clear();
        const QtMessageHandler previous = qInstallMessageHandler(collectMessages);
        std::unique_ptr<QObject> object;
        QString errors;
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        if (file.readAll().contains("pragma Singleton")) {
            // A singleton is reached through its type, as the pages do.
            QQmlComponent user(&engine);
            user.setData("import QtQml 2.12\nimport \"qrc:/qml/Component\" as Kit\n"
                         "QtObject { property color color: Kit.QuorvelStyle.primaryColor }",
                         QUrl(QStringLiteral("qrc:/qml/singleton-user.qml")));
            object.reset(user.create());
            errors = user.errorString();
        } else {
            QQmlComponent component(&engine, QUrl(QStringLiteral("qrc") + path));
            object.reset(component.beginCreate(qmlContext(page)));
            errors = component.errorString();
            if (auto *item = qobject_cast<QQuickItem *>(object.get()))
                item->setParentItem(page);
            else if (object && object->metaObject()->indexOfProperty("parent") >= 0)
                object->setProperty("parent", QVariant::fromValue(page));
            if (object)
                component.completeCreate();
        }
        if (object) {
            window.show();
            QVERIFY(QTest::qWaitForWindowExposed(&window));
            window.grabWindow();
        }
        qInstallMessageHandler(previous);
        QVERIFY2(object, qPrintable(errors));
        QVERIFY2(g_messages.isEmpty(), qPrintable(g_messages.join(QLatin1Char('\n'))));
    }
};

QUORVEL_TEST_MAIN(TestKitLoad)
#include "tst_kitload.moc"
