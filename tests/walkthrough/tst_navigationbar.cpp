// The navigation bar at the bottom of the 300-pixel list pane, six sections
// as an administrator has them: the current section's title is whole, and
// an unread badge sits on its own icon, covering no other.

#include "AppSection.h"
#include "AppSectionController.h"
#include "AppSectionPanel.h"
#include "ApplicationEngineFixture.h"
#include "ContactList.h"
#include "IconSection.h"
#include "TestRunner.h"
#include "WSClient.h"

#include <QPointer>
#include <QQuickItem>
#include <QtTest>

#include <memory>

namespace {

// The item's box in the bar's coordinates.
QRectF boxOf(QQuickItem *item)
{
    return item->mapRectToScene(QRectF(0, 0, item->width(), item->height()));
}

// The icon of an entry: the picture drawn in it.
QQuickItem *iconOf(QQuickItem *entry)
{
    for (QQuickItem *child : entry->childItems()) {
        if (child->inherits("QQuickImage"))
            return child;
        if (QQuickItem *inner = iconOf(child))
            return inner;
    }
    return nullptr;
}

const char *const kIcons[] = {"contacts_new_active.png", "chats_new_active.png", "admin_active.png",
                              "file_active.png",         "records.png",          "settings_active.png"};

} // namespace

class TestNavigationBar : public QObject
{
    Q_OBJECT

    std::unique_ptr<ContactList> m_store;
    std::unique_ptr<WSClient> m_link;
    std::unique_ptr<ApplicationEngineFixture> m_application;

private Q_SLOTS:
    void initTestCase()
    {
        m_store = std::make_unique<ContactList>();
        m_link = std::make_unique<WSClient>(nullptr, nullptr, nullptr, m_store.get());
        m_link->setFrameSink([](const QString &) {});
        m_application = std::make_unique<ApplicationEngineFixture>();
    }

    void cleanupTestCase() { m_application.reset(); }

    void titleWholeAndBadgeOnItsIcon_data()
    {
        QTest::addColumn<int>("current");
        QTest::addColumn<QString>("badge");
        QTest::newRow("Contacts current, one unread") << 0 << QStringLiteral("6");
        QTest::newRow("Chats current, two digits") << 1 << QStringLiteral("42");
        QTest::newRow("Chats current, four digits") << 1 << QStringLiteral("1234");
        QTest::newRow("Settings current, at the right end") << 5 << QStringLiteral("3");
        QTest::newRow("Administration current") << 2 << QStringLiteral("12");
    }

    void titleWholeAndBadgeOnItsIcon()
    {
        QFETCH(int, current);
        QFETCH(QString, badge);
        ApplicationEngineFixture::qmlWarnings().clear();
        AppSectionController controller(nullptr, m_link.get());
        const QStringList titles {QStringLiteral("Контакты"),          QStringLiteral("Чаты"),
                                  QStringLiteral("Администрирование"), QStringLiteral("Файлы"),
                                  QStringLiteral("Заметки"),           QStringLiteral("Настройки")};
        QList<IconSection *> sections;
        for (int i = 0; i < titles.size(); ++i) {
            sections << new IconSection(QStringLiteral("image://icons/style/newStyle/pics/panel/")
                                            + QLatin1String(kIcons[i]),
                                        titles.at(i));
            controller.append(sections.last());
        }
        sections.at(1)->info()->setIndicatorText(badge);

        QWidget window;
        window.resize(300, 65);
        AppSectionPanel panel(&controller, &window);
        panel.resize(300, 65);
        controller.setCurrent(sections.at(current)->id());
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QQuickItem *root = panel.rootObject();
        QVERIFY(root);
        const QList<QQuickItem *> entries = itemsNamed(root, QStringLiteral("sectionEntry"));
        QCOMPARE(entries.size(), 6);
        QTRY_COMPARE(entries.at(0)->width(), (300.0 - 20) / 6);
        // The icon size animation settles.
        for (int i = 0; i < entries.size(); ++i) {
            const qreal size = i == current ? 32 : 24;
            QTRY_VERIFY(iconOf(entries.at(i)) && iconOf(entries.at(i))->width() == size);
        }

        // The current title is whole, inside the bar, clear of every other icon.
        const QList<QQuickItem *> shownTitles = [&] {
            QList<QQuickItem *> shown;
            for (QQuickItem *title : itemsNamed(root, QStringLiteral("sectionTitle"))) {
                if (title->isVisible())
                    shown << title;
            }
            return shown;
        }();
        QCOMPARE(shownTitles.size(), 1);
        QQuickItem *title = shownTitles.first();
        QCOMPARE(title->property("text").toString(), titles.at(current));
        QVERIFY2(!title->property("truncated").toBool(), qPrintable(titles.at(current)));
        const QRectF titleBox = boxOf(title);
        QVERIFY(titleBox.left() >= 0);
        QVERIFY(titleBox.right() <= 300);
        QVERIFY(titleBox.bottom() <= 65);
        for (int i = 0; i < entries.size(); ++i) {
            QQuickItem *icon = iconOf(entries.at(i));
            QVERIFY(icon);
            if (i != current)
                QVERIFY2(!boxOf(icon).intersects(titleBox), qPrintable(titles.at(i)));
        }

        // The badge stays in its own entry and covers no neighbour's icon.
        const QList<QQuickItem *> badges = itemsNamed(root, QStringLiteral("sectionBadge"));
        QCOMPARE(badges.size(), 6);
        QVERIFY(badges.at(1)->isVisible());
        // Its place follows its text and icon a polish later (slow on a busy machine).
        const auto badgeInPlace = [&] {
            const QRectF box = boxOf(badges.at(1));
            return box.intersects(boxOf(iconOf(entries.at(1))))
                && !box.intersects(boxOf(iconOf(entries.at(0))))
                && !box.intersects(boxOf(iconOf(entries.at(2))));
        };
        QTRY_VERIFY(badgeInPlace());
        const QRectF badgeBox = boxOf(badges.at(1));
        const QRectF chatsEntry = boxOf(entries.at(1));
        QVERIFY(badgeBox.left() >= chatsEntry.left());
        QVERIFY(badgeBox.right() <= chatsEntry.right() + 0.5);
        QVERIFY(badgeBox.top() >= 0);
        QVERIFY(badgeBox.intersects(boxOf(iconOf(entries.at(1)))));
        QVERIFY(!badgeBox.intersects(boxOf(iconOf(entries.at(0)))));
        QVERIFY(!badgeBox.intersects(boxOf(iconOf(entries.at(2)))));

        const QString folder = qEnvironmentVariable("QUORVEL_SHOT_DIR");
        if (!folder.isEmpty())
            window.grab().save(folder + QStringLiteral("/navigation-%1.png").arg(QTest::currentDataTag()));
        QVERIFY(panel.errors().isEmpty());
        const QStringList &warnings = ApplicationEngineFixture::qmlWarnings();
        QVERIFY2(warnings.isEmpty(), qPrintable(warnings.join(QLatin1Char('\n'))));
    }
};

QUORVEL_TEST_MAIN(TestNavigationBar)
#include "tst_navigationbar.moc"
