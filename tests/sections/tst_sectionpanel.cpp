/*
 * Draws the section bar in a real window and checks it against its controller, from the entries
 * and badges in the item tree down to the colour of single pixels. One fixture serves all the
 * tests: it owns the shared QML engine that the panel loads its page into, and it collects the
 * warnings of that page. The main test fills a controller with three sections, shows the panel,
 * grabs its picture, and then clicks an entry to see the choice travel back to the controller.
 */
#include "AppSection.h"
#include "AppSectionController.h"
#include "AppSectionPanel.h"
#include "ApplicationEngineFixture.h"
#include "ContactList.h"
#include "IconSection.h"
#include "Palette.h"
#include "TestRunner.h"
#include "WSClient.h"

#include <QPointer>
#include <QQmlContext>
#include <QQuickItem>
#include <QtTest>

#include <memory>

namespace {

// What the panel drew inside an item: how many pixels differ from the white
// background, and how many of those are coloured rather than grey.
struct IconPixels
{
    int drawn = 0;
    int coloured = 0;
};

IconPixels iconPixels(const QImage &panel, QQuickItem *item)
{
    IconPixels pixels;
    // Scene coordinates serve directly as image pixels, which holds at a device pixel ratio of 1.
    // QRect's bottom and right are inclusive, hence the <= in the loops: a box 24 high from 20
    // ends at 43.
    const QRect box = item->mapRectToScene(QRectF(0, 0, item->width(), item->height())).toRect();
    for (int y = box.top(); y <= box.bottom(); ++y) {
        for (int x = box.left(); x <= box.right(); ++x) {
            const QColor colour = panel.pixelColor(x, y);
            if (colour == QColor(Qt::white))
                continue;
            ++pixels.drawn;
            // A tint of up to 8 still passes for grey: (100, 104, 108) is not counted as coloured,
            // while (100, 104, 109) is.
            if (qAbs(colour.red() - colour.blue()) > 8 || qAbs(colour.red() - colour.green()) > 8)
                ++pixels.coloured;
        }
    }
    return pixels;
}

// How many pixels of the item's box are drawn in exactly that colour.
int pixelsOf(const QImage &panel, QQuickItem *item, const QColor &colour)
{
    // The match is exact, so the blended pixels at antialiased edges do not count.
    int count = 0;
    const QRect box = item->mapRectToScene(QRectF(0, 0, item->width(), item->height())).toRect();
    for (int y = box.top(); y <= box.bottom(); ++y) {
        for (int x = box.left(); x <= box.right(); ++x)
            count += panel.pixelColor(x, y).rgb() == colour.rgb() ? 1 : 0;
    }
    return count;
}

} // namespace

class TestSectionPanel : public QObject
{
    Q_OBJECT

private:
    // The link is given the store's pointer, so the store is declared first and destroyed after
    // it.
    std::unique_ptr<ContactList> m_store;
    std::unique_ptr<WSClient> m_link;
    std::unique_ptr<ApplicationEngineFixture> m_application;

private Q_SLOTS:
    void initTestCase()
    {
        m_store = std::make_unique<ContactList>();
        m_link = std::make_unique<WSClient>(nullptr, nullptr, nullptr, m_store.get());
        // The sink drops what it is given, so the link needs no connection.
        m_link->setFrameSink([](const QString &) {});
        m_application = std::make_unique<ApplicationEngineFixture>();
    }

    // Takes the engine down and puts the message handler back while the test run is still going,
    // before the link and the store go.
    void cleanupTestCase() { m_application.reset(); }

    // The bar is a page of the window's shared engine, its names in a
    // context of its own.
    void usesTheSharedEngine()
    {
        QCOMPARE(SharedQmlEngine::engine(), m_application->engine());
        AppSectionController controller(nullptr, m_link.get());
        AppSectionPanel panel(&controller);
        QCOMPARE(panel.engine(), m_application->engine());
        QVERIFY(!panel.rootContext()->contextProperty(QStringLiteral("sections")).isValid());
        QCOMPARE(panel.status(), QQuickWidget::Ready);
    }

    void barShowsVisibleSectionsAndSwitchesOnClick()
    {
        // The list is static and outlives a single test, so warnings left by an earlier one would
        // be counted here.
        ApplicationEngineFixture::qmlWarnings().clear();
        AppSectionController controller(nullptr, m_link.get());
        auto *contacts = new IconSection(
            QStringLiteral("image://icons/style/newStyle/pics/panel/contacts_new_active.png"),
            QStringLiteral("Контакты"));
        auto *chats
            = new IconSection(QStringLiteral("image://icons/style/newStyle/pics/panel/chats_new_active.png"),
                              QStringLiteral("Чаты"));
        auto *hidden = new IconSection(QStringLiteral("image://icons/style/newStyle/pics/panel/records.png"),
                                       QStringLiteral("Заметки"));
        // Hidden before it is appended: the section still gets an entry in the bar, but an
        // invisible one.
        hidden->info()->setVisible(false);
        controller.append(contacts);
        controller.append(chats);
        controller.append(hidden);
        // This is the one section with an indicator text, so of the three badges below just the
        // second is visible.
        chats->info()->setIndicatorText(QStringLiteral("3"));

        QWidget window;
        window.resize(400, 65);
        AppSectionPanel panel(&controller, &window);
        panel.resize(400, 65);
        controller.setCurrent(chats->id());
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QCOMPARE(panel.status(), QQuickWidget::Ready);
        QCOMPARE(panel.engine(), m_application->engine());
        QQuickItem *root = panel.rootObject();
        QVERIFY(root);

        const QList<QQuickItem *> entries = itemsNamed(root, QStringLiteral("sectionEntry"));
        QCOMPARE(entries.size(), 3);
        // The two visible entries share the width left after 20 pixels: (400 - 20) / 2 = 190. The
        // hidden entry takes no share. The layout may settle late, hence the retry.
        QTRY_COMPARE(entries.at(0)->width(), (400.0 - 20) / 2);
        QVERIFY(entries.at(0)->isVisible());
        QVERIFY(!entries.at(2)->isVisible());

        const QList<QQuickItem *> badges = itemsNamed(root, QStringLiteral("sectionBadge"));
        QCOMPARE(badges.size(), 3);
        QVERIFY(!badges.at(0)->isVisible());
        QVERIFY(badges.at(1)->isVisible());

        // The current section's icon in the accent's text colour, the others
        // in muted text, both of the palette (drawn without a shader, so the
        // software renderer shows them too).
        const QList<QQuickItem *> icons = itemsNamed(root, QStringLiteral("picture"));
        QCOMPARE(icons.size(), 3);
        const auto ready = [](QQuickItem *icon) { return icon->property("status").toInt() == 1; };
        // A grab made before the pictures are loaded would find empty boxes. The third icon is
        // left out because its entry is hidden.
        QTRY_VERIFY(ready(icons.at(0)) && ready(icons.at(1)));
        const QImage drawn = panel.grabFramebuffer();
        const IconPixels otherIcon = iconPixels(drawn, icons.at(0));
        const IconPixels currentIcon = iconPixels(drawn, icons.at(1));
        QVERIFY(otherIcon.drawn > 20);
        QVERIFY(currentIcon.coloured > 20);
        const QColor muted = QuorvelCommon::Palette::colour(QStringLiteral("textMuted"));
        const QColor accent = QuorvelCommon::Palette::colour(QStringLiteral("accentText"));
        // A thin 24 px picture: its inside only is drawn in the colour itself.
        QVERIFY(pixelsOf(drawn, icons.at(0), muted) > 8);
        // Each icon is also checked for the other's colour, so a bar that paints both alike fails.
        QCOMPARE(pixelsOf(drawn, icons.at(0), accent), 0);
        QVERIFY(pixelsOf(drawn, icons.at(1), accent) > 8);
        QCOMPARE(pixelsOf(drawn, icons.at(1), muted), 0);

        // A click on the first entry makes its section current.
        QSignalSpy current(&controller, &AppSectionController::currentChanged);
        // The panel sits at the window's origin and its scene has the same coordinates, so the
        // mapped point can be clicked directly. With an entry 190 wide, x is 95 from its left
        // edge; 32 is about half the height of 65.
        const QPointF centre = entries.at(0)->mapToScene(QPointF(entries.at(0)->width() / 2, 32));
        QTest::mouseClick(&panel, Qt::LeftButton, Qt::NoModifier, centre.toPoint());
        QTRY_COMPARE(current.count(), 1);
        QCOMPARE(controller.current(), contacts->id());
        QVERIFY(contacts->info()->active());

        QVERIFY(panel.errors().isEmpty());
        // Read last, so that it covers loading, drawing and the click together.
        const QStringList &warnings = ApplicationEngineFixture::qmlWarnings();
        QVERIFY2(warnings.isEmpty(), qPrintable(warnings.join(QLatin1Char('\n'))));
    }
};

QUORVEL_TEST_MAIN(TestSectionPanel)
#include "tst_sectionpanel.moc"
