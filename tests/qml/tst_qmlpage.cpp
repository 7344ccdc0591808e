#include "QmlPage.h"
#include "QuickSceneTextures.h"
#include "SharedQmlEngine.h"
#include "TestRunner.h"

#include <QPointer>
#include <QQmlComponent>
#include <QQmlContext>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWidget>
#include <QQuickWindow>
#include <QSGRendererInterface>
#include <QSGTexture>
#include <QStackedLayout>
#include <QTemporaryDir>
#include <QWheelEvent>
#include <QWidget>
#include <QtQuickWidgets/private/qquickwidget_p.h>
#include <QtTest>

namespace {

// A page that reads two names its host publishes.
const char kReader[] = R"(import QtQuick 2.12
Item {
    objectName: "reader"
    readonly property bool created: isCreate
    readonly property string owner: controller.objectName
}
)";

const char kOther[] = R"(import QtQuick 2.12
Item { objectName: "other" }
)";

// A picture from the "icons" provider (the way the pages draw their icons)
// and one from a file.
const char kPictures[] = "import QtQuick 2.12\n"
                         "Item {\n"
                         "    width: 120\n"
                         "    height: 60\n"
                         "    Image {\n"
                         "        source: \"image://icons/style/newStyle/pics/panel/records.png\"\n"
                         "        sourceSize: Qt.size(36, 36)\n"
                         "    }\n"
                         "    Image { x: 60; source: \"square.png\" }\n"
                         "}\n";

// A page all in the colour its host publishes.
const char kPaint[] = R"(import QtQuick 2.12
Rectangle { color: paint }
)";

const char kBroken[] = R"(import QtQuick 2.12
Item { nonsense:
)";

// A page of many objects, each with a binding.
QByteArray manyObjects(int count)
{
    QByteArray text = "import QtQuick 2.12\nItem {\n    objectName: \"many\"\n";
    for (int i = 0; i < count; ++i)
        text += "    Item { property string label: \"item \" + " + QByteArray::number(i) + " }\n";
    return text + "}\n";
}

} // namespace

class TestQmlPage : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir m_dir;

    QUrl page(const QString &name, const char *text)
    {
        QFile file(m_dir.filePath(name));
        if (!file.open(QIODevice::WriteOnly) || file.write(text) < 0)
            return QUrl();
        return QUrl::fromLocalFile(file.fileName());
    }

private Q_SLOTS:
    void initTestCase() { QVERIFY(m_dir.isValid()); }

    // Pages on the one engine read the same names, each its own values;
    // nothing lands on the engine's root context.
    void eachPageHasItsOwnNames()
    {
        QObject first;
        first.setObjectName(QStringLiteral("first"));
        QObject second;
        second.setObjectName(QStringLiteral("second"));
        QQuickWidget one(SharedQmlEngine::engine(), nullptr);
        QQuickWidget two(SharedQmlEngine::engine(), nullptr);
        QCOMPARE(one.engine(), two.engine());
        auto *onePage = new QmlPage(&one);
        auto *twoPage = new QmlPage(&two);
        onePage->setName(QStringLiteral("isCreate"), true);
        onePage->setName(QStringLiteral("controller"), &first);
        twoPage->setName(QStringLiteral("isCreate"), false);
        twoPage->setName(QStringLiteral("controller"), &second);
        const QUrl reader = page(QStringLiteral("Reader.qml"), kReader);
        QVERIFY(onePage->load(reader));
        QVERIFY(twoPage->load(reader));

        QCOMPARE(one.rootObject()->property("created").toBool(), true);
        QCOMPARE(one.rootObject()->property("owner").toString(), QStringLiteral("first"));
        QCOMPARE(two.rootObject()->property("created").toBool(), false);
        QCOMPARE(two.rootObject()->property("owner").toString(), QStringLiteral("second"));
        // A change reaches its own page only.
        twoPage->setName(QStringLiteral("isCreate"), true);
        QCOMPARE(two.rootObject()->property("created").toBool(), true);
        onePage->setName(QStringLiteral("isCreate"), false);
        QCOMPARE(one.rootObject()->property("created").toBool(), false);
        QCOMPARE(two.rootObject()->property("created").toBool(), true);
        QVERIFY(
            !SharedQmlEngine::engine()->rootContext()->contextProperty(QStringLiteral("isCreate")).isValid());
    }

    // Loading another page puts it in place of the one shown, which goes;
    // an empty address shows nothing.
    void loadReplacesThePage()
    {
        QQuickWidget view(SharedQmlEngine::engine(), nullptr);
        auto *host = new QmlPage(&view);
        host->setName(QStringLiteral("isCreate"), false);
        host->setName(QStringLiteral("controller"), this);
        QVERIFY(host->load(page(QStringLiteral("Reader.qml"), kReader)));
        QPointer<QQuickItem> reader = view.rootObject();
        QVERIFY(reader);
        QVERIFY(host->load(page(QStringLiteral("Other.qml"), kOther)));
        QVERIFY(!reader);
        QCOMPARE(view.rootObject()->objectName(), QStringLiteral("other"));
        QCOMPARE(view.source(), host->source());
        QCOMPARE(view.status(), QQuickWidget::Ready);
        QPointer<QQuickItem> other = view.rootObject();
        QVERIFY(host->load(QUrl()));
        QVERIFY(!other);
        QVERIFY(!view.rootObject());
    }

    // A page prepared ahead is compiled on the engine's loader thread, once,
    // and builds when asked for.
    void preparedPageBuilds()
    {
        const QUrl other = page(QStringLiteral("Prepared.qml"), kOther);
        SharedQmlEngine::prepare(other);
        SharedQmlEngine::prepare(other);
        const QList<QQmlComponent *> prepared
            = SharedQmlEngine::engine()->findChildren<QQmlComponent *>(QString(), Qt::FindDirectChildrenOnly);
        QCOMPARE(prepared.size(), 1);
        QTRY_VERIFY(prepared.first()->isReady());
        QQuickWidget view(SharedQmlEngine::engine(), nullptr);
        auto *host = new QmlPage(&view);
        QVERIFY(host->load(other));
        QCOMPARE(view.rootObject()->objectName(), QStringLiteral("other"));
    }

    // Loaded ahead, a page is not built from inside the asking: its types
    // are read and its objects made between other events; the page shows
    // them once they are all made and says so once.
    void pageLoadedAheadIsBuiltBetweenEvents()
    {
        QQuickWidget view(SharedQmlEngine::engine(), nullptr);
        auto *host = new QmlPage(&view);
        const QUrl many = page(QStringLiteral("Many.qml"), manyObjects(3000).constData());
        int ready = 0;
        {
            const QmlPage::Ahead ahead;
            QVERIFY(host->load(many, [&ready] { ++ready; }));
        }
        QVERIFY(host->isBuilding());
        QVERIFY(!view.rootObject());
        QCOMPARE(ready, 0);
        QTRY_VERIFY_WITH_TIMEOUT(!host->isBuilding(), 60000);
        QVERIFY(view.rootObject());
        QCOMPARE(view.rootObject()->objectName(), QStringLiteral("many"));
        QCOMPARE(view.rootObject()->childItems().size(), 3000);
        QCOMPARE(ready, 1);
        // Outside of an Ahead, a page is built at once.
        int atOnce = 0;
        QVERIFY(host->load(many, [&atOnce] { ++atOnce; }));
        QVERIFY(!host->isBuilding());
        QCOMPARE(atOnce, 1);
    }

    // A view shown before its page was built ahead builds the rest at once:
    // its first picture is the whole page. A page asked for meanwhile takes
    // the place of one still being built.
    void pageBuildingAheadIsFinishedWhenShownOrReplaced()
    {
        QQuickWidget view(SharedQmlEngine::engine(), nullptr);
        view.resize(200, 200);
        auto *host = new QmlPage(&view);
        const QUrl many = page(QStringLiteral("Many.qml"), manyObjects(3000).constData());
        int ready = 0;
        {
            const QmlPage::Ahead ahead;
            QVERIFY(host->load(many, [&ready] { ++ready; }));
        }
        QVERIFY(host->isBuilding());
        view.show();
        QVERIFY(!host->isBuilding());
        QVERIFY(view.rootObject());
        QCOMPARE(ready, 1);
        view.hide();

        int replacedReady = 0;
        {
            const QmlPage::Ahead ahead;
            QVERIFY(host->load(many, [&replacedReady] { ++replacedReady; }));
        }
        QVERIFY(host->isBuilding());
        QVERIFY(host->load(page(QStringLiteral("Other.qml"), kOther)));
        QVERIFY(!host->isBuilding());
        QCOMPARE(view.rootObject()->objectName(), QStringLiteral("other"));
        QTest::qWait(20);
        QCOMPARE(replacedReady, 0);
        QCOMPARE(view.rootObject()->objectName(), QStringLiteral("other"));
    }

    // A page made for a view on show, sliced, never holds the loop for the
    // whole page: the view stays empty while other events are delivered, and
    // shows the page once it is built, also when shown again meanwhile.
    void slicedPageOnShowIsBuiltBetweenEvents()
    {
        QQuickWidget view(SharedQmlEngine::engine(), nullptr);
        view.resize(200, 200);
        view.show();
        auto *host = new QmlPage(&view);
        const QUrl many = page(QStringLiteral("Many.qml"), manyObjects(3000).constData());
        int ready = 0;
        {
            const QmlPage::Sliced sliced;
            QVERIFY(host->load(many, [&ready] { ++ready; }));
        }
        view.hide();
        view.show();
        QVERIFY(host->isBuilding());
        QVERIFY(!view.rootObject());
        bool delivered = false;
        QTimer::singleShot(0, &view, [&delivered] { delivered = true; });
        QTRY_VERIFY_WITH_TIMEOUT(delivered, 60000);
        QVERIFY(host->isBuilding());
        QTRY_VERIFY_WITH_TIMEOUT(!host->isBuilding(), 60000);
        QCOMPARE(view.rootObject()->objectName(), QStringLiteral("many"));
        QCOMPARE(view.rootObject()->childItems().size(), 3000);
        QCOMPARE(ready, 1);
    }

    // A view shown for a visit (inside a Sliced) while its page is being
    // built ahead stays empty and the page goes on a slice at a time; the
    // first key, press or wheel on the view finishes it at once, before the
    // input reaches the page.
    void pageBuildingAheadShownForAVisitGoesOnUntilInput_data()
    {
        QTest::addColumn<QString>("input");
        QTest::newRow("none") << QString();
        QTest::newRow("key") << QStringLiteral("key");
        QTest::newRow("press") << QStringLiteral("press");
        QTest::newRow("wheel") << QStringLiteral("wheel");
    }

    void pageBuildingAheadShownForAVisitGoesOnUntilInput()
    {
        QFETCH(QString, input);
        QQuickWidget view(SharedQmlEngine::engine(), nullptr);
        view.resize(200, 200);
        auto *host = new QmlPage(&view);
        const QUrl many = page(QStringLiteral("Many.qml"), manyObjects(3000).constData());
        int ready = 0;
        {
            const QmlPage::Ahead ahead;
            QVERIFY(host->load(many, [&ready] { ++ready; }));
        }
        {
            const QmlPage::Sliced sliced;
            view.show();
        }
        QVERIFY(host->isBuilding());
        QVERIFY(!view.rootObject());
        bool delivered = false;
        QTimer::singleShot(0, &view, [&delivered] { delivered = true; });
        QTRY_VERIFY_WITH_TIMEOUT(delivered, 60000);
        QVERIFY(host->isBuilding());
        QCOMPARE(ready, 0);

        if (input == QLatin1String("key")) {
            QTest::keyClick(&view, Qt::Key_Space);
        } else if (input == QLatin1String("press")) {
            QTest::mousePress(&view, Qt::LeftButton, {}, QPoint(10, 10));
        } else if (input == QLatin1String("wheel")) {
            QWheelEvent wheel(QPointF(10, 10), QPointF(view.mapToGlobal(QPoint(10, 10))), QPoint(),
                              QPoint(0, 120), Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
            QApplication::sendEvent(&view, &wheel);
        }
        if (!input.isEmpty()) {
            QVERIFY(!host->isBuilding());
            QCOMPARE(ready, 1);
        }
        QTRY_VERIFY_WITH_TIMEOUT(!host->isBuilding(), 60000);
        QCOMPARE(view.rootObject()->objectName(), QStringLiteral("many"));
        QCOMPARE(view.rootObject()->childItems().size(), 3000);
        QCOMPARE(ready, 1);
    }

    // A page that does not build leaves the view empty and says why; the
    // next page builds as before.
    void brokenPageLeavesTheViewEmpty()
    {
        QQuickWidget view(SharedQmlEngine::engine(), nullptr);
        auto *host = new QmlPage(&view);
        QVERIFY(host->load(page(QStringLiteral("Other.qml"), kOther)));
        QPointer<QQuickItem> shown = view.rootObject();
        QVERIFY(!host->load(page(QStringLiteral("Broken.qml"), kBroken)));
        QVERIFY(!shown);
        QVERIFY(!view.rootObject());
        QCOMPARE(view.status(), QQuickWidget::Error);
        QVERIFY(!view.errors().isEmpty());
        QVERIFY(host->load(page(QStringLiteral("Other.qml"), kOther)));
        QCOMPARE(view.status(), QQuickWidget::Ready);
    }

    // The pictures a page drew go with its view, every time a view is made
    // and goes (a workspace at each sign-in): the software renderer of Qt 5.15
    // kept their textures, and the images in them, for good.
    void picturesGoWithTheView()
    {
        QImage square(16, 16, QImage::Format_ARGB32);
        square.fill(Qt::blue);
        QVERIFY(square.save(m_dir.filePath(QStringLiteral("square.png"))));
        const QUrl pictures = page(QStringLiteral("Pictures.qml"), kPictures);
        QList<QPointer<QSGTexture>> drawn;
        for (int round = 0; round < 3; ++round) {
            QWidget window;
            window.resize(200, 100);
            auto *view = new QQuickWidget(SharedQmlEngine::engine(), &window);
            view->setResizeMode(QQuickWidget::SizeRootObjectToView);
            view->resize(200, 100);
            auto *host = new QmlPage(view);
            QVERIFY(host->load(pictures));
            if (view->quickWindow()->rendererInterface()->graphicsApi() != QSGRendererInterface::Software)
                QSKIP("Qt Quick does not draw with its software renderer here");
            window.show();
            QTRY_COMPARE(QuickSceneTextures::held(view->quickWindow()).size(), 2);
            for (QSGTexture *texture : QuickSceneTextures::held(view->quickWindow()))
                drawn << texture;
        }
        QCOMPARE(drawn.size(), 6);
        for (const QPointer<QSGTexture> &texture : drawn)
            QVERIFY(texture.isNull());
    }

    void hiddenPageGivesItsPictureBack_data()
    {
        QTest::addColumn<QSize>("resizedTo");
        QTest::newRow("shown again") << QSize();
        QTest::newRow("window resized while it was hidden") << QSize(260, 140);
    }

    // A view hidden behind another page keeps no picture of its page; shown
    // again, its first paint shows the page, and then the page as it
    // became while hidden, at the view's size.
    void hiddenPageGivesItsPictureBack()
    {
        QFETCH(QSize, resizedTo);
        QWidget window;
        window.resize(200, 100);
        auto *stack = new QStackedLayout(&window);
        auto *view = new QQuickWidget(SharedQmlEngine::engine(), &window);
        view->setResizeMode(QQuickWidget::SizeRootObjectToView);
        auto *host = new QmlPage(view);
        host->setName(QStringLiteral("paint"), QColor(Qt::red));
        QVERIFY(host->load(page(QStringLiteral("Paint.qml"), kPaint)));
        if (view->quickWindow()->rendererInterface()->graphicsApi() != QSGRendererInterface::Software)
            QSKIP("Qt Quick does not draw with its software renderer here");
        auto *other = new QWidget(&window);
        stack->addWidget(view);
        stack->addWidget(other);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        const auto centre = [view] {
            const QImage shown = view->grab().toImage();
            return shown.pixelColor(shown.width() / 2, shown.height() / 2);
        };
        QTRY_COMPARE(centre(), QColor(Qt::red));
        const QQuickWidgetPrivate *drawn = QQuickWidgetPrivate::get(view);
        QVERIFY(!drawn->softwareImage.isNull());

        stack->setCurrentWidget(other);
        QVERIFY(drawn->softwareImage.isNull());
        host->setName(QStringLiteral("paint"), QColor(Qt::blue));
        if (resizedTo.isValid())
            window.resize(resizedTo);
        QTest::qWait(50);
        QVERIFY(drawn->softwareImage.isNull());

        stack->setCurrentWidget(view);
        // Before any event: the page, not an empty picture.
        QVERIFY(!drawn->softwareImage.isNull());
        QCOMPARE(drawn->softwareImage.size(), view->size() * view->devicePixelRatioF());
        const QColor atOnce = centre();
        QVERIFY2(atOnce == QColor(Qt::red) || atOnce == QColor(Qt::blue), qPrintable(atOnce.name()));
        QTRY_COMPARE(centre(), QColor(Qt::blue));
        QTRY_COMPARE(view->size(), resizedTo.isValid() ? resizedTo : QSize(200, 100));
        QTRY_COMPARE(drawn->softwareImage.size(), view->size() * view->devicePixelRatioF());
        QTRY_COMPARE(centre(), QColor(Qt::blue));
        const QImage whole = view->grab().toImage();
        QCOMPARE(whole.pixelColor(whole.width() - 2, whole.height() - 2), QColor(Qt::blue));
    }
};

QUORVEL_TEST_MAIN(TestQmlPage)
#include "tst_qmlpage.moc"
