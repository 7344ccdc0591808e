/*
 * Checks how a user or group row looks and reacts, and how the member list builds its rows from a
 * mixed set of records. Text, properties and signals are read from the widgets directly, while
 * what is painted is grabbed as an image and judged by its pixels. The store is loaded anew for
 * every test, so a test may change a record's name, picture or status freely. Views and lists are
 * locals of the test functions and are gone before cleanup() deletes the store whose records they
 * show.
 */
#include "ContactList.h"
#include "ContactListWidget.h"
#include "Palette.h"
#include "StoreFixture.h"
#include "TestRunner.h"
#include "ZK_Chat.h"
#include "ZK_Group.h"
#include "ZK_User.h"
#include "ZkGroupView.h"
#include "ZkIconWidget.h"
#include "ZkUserView.h"

#include <QBuffer>
#include <QImage>
#include <QLabel>
#include <QListWidget>
#include <QScopeGuard>
#include <QtTest>

using namespace StoreFixture;

namespace {

// The format is written into the header without a look at the bytes, so a test can pair any type
// with any content. The comma ends the header; pictureOrInitials tells data with a comma from data
// without one.
QByteArray dataUrl(const QByteArray &bytes, const char *format = "png")
{
    return QByteArray("data:image/") + format + ";base64," + bytes.toBase64();
}

// A single flat colour keeps the file tiny even for a 5000 pixel wide image. QBuffer writes
// straight into bytes, so the array is complete once save() returns.
QByteArray pngOf(const QSize &size, const QColor &color)
{
    QImage image(size, QImage::Format_ARGB32);
    image.fill(color);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

// The colour at a point of the avatar as painted.
QColor probe(QWidget *widget, const QPoint &point)
{
    // grab() renders the widget at that moment, so a probe made right after a change needs no wait
    // for a paint event.
    return widget->grab().toImage().pixelColor(point);
}

// Each channel may differ by the tolerance, which leaves room for antialiasing: red 200 matches
// 212 but not 213. Alpha is not compared.
bool near(const QColor &a, const QColor &b, int tolerance = 12)
{
    return qAbs(a.red() - b.red()) <= tolerance && qAbs(a.green() - b.green()) <= tolerance
        && qAbs(a.blue() - b.blue()) <= tolerance;
}

} // namespace

class TestRowViews : public QObject
{
    Q_OBJECT

private:
    ContactList *m_store = nullptr;

private Q_SLOTS:
    void init()
    {
        m_store = new ContactList;
        // Anna and bob both sit in group 10. The state of bob is "requested", which gives
        // updateAuthed a row that starts as not authorised.
        m_store->loadContactList(contactList({user(1, "Me", "authed"), user(2, "Anna Berg", "authed", 10),
                                              user(3, "bob", "requested", 10)},
                                             {QJsonObject {{"id", 10}, {"name", "Work"}}},
                                             {chat(100, "Team", 1, {1, 2})}),
                                 1);
    }
    void cleanup()
    {
        delete m_store;
        // Destroys what was left to deleteLater() before the next test loads its own store.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    void initials_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("initials");
        // A single word gives its first two characters, several words the first character of the
        // first two, in capitals.
        QTest::newRow("one word") << "anna"
                                  << "AN";
        QTest::newRow("one letter") << "a"
                                    << "A";
        // The empty piece between the two spaces must not count as a word, or the second initial
        // would be lost.
        QTest::newRow("two spaces between") << "anna  berg"
                                            << "AB";
        QTest::newRow("three words: first two") << "anna maria berg"
                                                << "AM";
        QTest::newRow("empty") << ""
                               << "";
        QTest::newRow("spaces only") << "   "
                                     << "";
        QTest::newRow("cyrillic") << QString::fromUtf8("алиса демидова") << QString::fromUtf8("АД");
        // Half of the rocket (one UTF-16 unit of two) once showed as a replacement mark.
        QTest::newRow("an emoji word") << "Тест 🚀 группа"
                                       << "Т🚀";
        // Each thumb is a hand followed by a skin tone, four UTF-16 units that show as one sign.
        // Two whole signs are expected, so cutting by units or by code points would fail here.
        QTest::newRow("one word of emoji") << "👍🏽👍🏽👍🏽"
                                           << "👍🏽👍🏽";
    }
    void initials()
    {
        QFETCH(QString, name);
        QFETCH(QString, initials);
        ZkIconWidget icon;
        icon.fromUserName(name);
        QCOMPARE(icon.text(), initials);
    }

    // Regression: with text twice as large the profile's initials were
    // wider than its avatar and cut at both sides. Initials that fit are
    // drawn in the avatar's font; larger ones are made smaller to fit the
    // circle.
    void initialsFitTheCircle_data()
    {
        QTest::addColumn<int>("pixels");
        // True where the initials fit at the font's own size and must be drawn at it; false where
        // they have to be shrunk.
        QTest::addColumn<bool>("ownSize");
        QTest::newRow("as set") << 32 << true;
        QTest::newRow("1.5 times larger") << 48 << false;
        QTest::newRow("twice as large") << 64 << false;
    }
    void initialsFitTheCircle()
    {
        QFETCH(int, pixels);
        QFETCH(bool, ownSize);
        constexpr int kSide = 80;
        ZkIconWidget icon;
        icon.setFixedSize(kSide, kSide);
        icon.setAlignment(Qt::AlignCenter);
        // Pure red on pure blue lets the letters be told from the disc by colour. The radius is
        // half of kSide, which makes the background a circle.
        icon.setStyleSheet(QStringLiteral("color: #ff0000; background: #0000ff; border-radius: 40px;"));
        QFont font = icon.font();
        font.setPixelSize(pixels);
        icon.setFont(font);
        icon.fromUserName(QStringLiteral("Алиса Демидова"));
        const QImage drawn = icon.grab().toImage();
        QRect ink;
        for (int y = 0; y < drawn.height(); ++y) {
            for (int x = 0; x < drawn.width(); ++x) {
                const QColor pixel = drawn.pixelColor(x, y);
                // Counts pixels that are mostly letter: a blend of 60% red and 40% blue, about
                // (153, 0, 102), passes, while an even blend of (128, 0, 128) does not. A light
                // grey corner outside the disc fails on green. The united one-pixel rectangles
                // give the bounding box of the letters.
                if (pixel.red() > 150 && pixel.green() < 100 && pixel.blue() < 120)
                    ink |= QRect(x, y, 1, 1);
            }
        }
        QVERIFY(!ink.isEmpty());
        // The width the initials would have at the font's full size, to set against the width
        // really drawn.
        const int oneLineWidth = icon.fontMetrics().tightBoundingRect(icon.text()).width();
        if (ownSize) {
            QVERIFY2(qAbs(ink.width() - oneLineWidth) <= 2, qPrintable(QString::number(ink.width())));
            return;
        }
        // Makes sure the case means something: at full size the text is wider than 56 pixels, so
        // it can fit below only if it was made smaller.
        QVERIFY(oneLineWidth > kSide * 0.7);
        // Within the square the circle holds, a pixel of antialiasing aside.
        const QRect room(kSide * 15 / 100 - 1, kSide * 15 / 100 - 1, kSide * 70 / 100 + 3,
                         kSide * 70 / 100 + 3);
        // With a side of 80 the room starts at pixel 11 and is 59 wide, so it ends at 69 in both
        // directions. The 70 per cent comes from the square inside a circle, whose side is about
        // 0.707 of the diameter.
        QVERIFY2(
            room.contains(ink),
            qPrintable(
                QStringLiteral("%1,%2 %3x%4").arg(ink.x()).arg(ink.y()).arg(ink.width()).arg(ink.height())));
        // Sets a lower bound too, 40 pixels here, so that shrinking the letters to almost nothing
        // does not pass.
        QVERIFY(ink.width() >= kSide / 2);
    }

    void pictureOrInitials_data()
    {
        QTest::addColumn<QByteArray>("data");
        QTest::addColumn<bool>("picture");
        QTest::addColumn<QString>("text");
        // An empty text column means that no initials are expected either. Data without a comma
        // falls back to initials; data with one is taken as a picture, and if that fails the
        // avatar stays blank.
        QTest::newRow("no data: initials") << QByteArray() << false << "AB";
        QTest::newRow("no comma: initials") << QByteArray("data:image/png;base64") << false << "AB";
        QTest::newRow("a picture") << dataUrl(pngOf({8, 8}, Qt::green)) << true << "";
        QTest::newRow("a comma but no picture: neither") << QByteArray("x,not-base64-picture") << false << "";
        // Only 10000 pixels and very few bytes, so the refusal has to come from the length of a
        // side.
        QTest::newRow("too large a picture is refused")
            << dataUrl(pngOf({5000, 2}, Qt::green)) << false << "";
        QTest::newRow("vector pictures are refused")
            << dataUrl("<svg xmlns='http://www.w3.org/2000/svg' width='8' height='8'/>", "svg+xml") << false
            << "";
    }
    void pictureOrInitials()
    {
        QFETCH(QByteArray, data);
        QFETCH(bool, picture);
        QFETCH(QString, text);
        ZK_User *anna = m_store->findUserById(2);
        // The data is set before the view is built, so this covers what the row shows from the
        // start.
        anna->setIconData(data);
        ZkUserView row(anna);
        // Asked for by value, the pixmap of a label without a picture is a null one.
        QCOMPARE(!row.icon()->pixmap(Qt::ReturnByValue).isNull(), picture);
        QCOMPARE(row.icon()->text(), text);
    }

    void statusDot_data()
    {
        QTest::addColumn<QByteArray>("data");
        QTest::addColumn<QString>("status");
        QTest::addColumn<QuorvelCommon::Palette::Scheme>("scheme");
        using QuorvelCommon::Palette::Scheme;
        QTest::newRow("initials, offline") << QByteArray() << "offline" << Scheme::Light;
        QTest::newRow("picture, offline") << dataUrl(pngOf({8, 8}, Qt::green)) << "offline" << Scheme::Light;
        QTest::newRow("picture, online") << dataUrl(pngOf({8, 8}, Qt::green)) << "online" << Scheme::Light;
        // Dark chosen while the row shows: the dot takes the new colours.
        QTest::newRow("online, dark chosen later") << QByteArray() << "online" << Scheme::Dark;
        QTest::newRow("offline, dark chosen later") << QByteArray() << "offline" << Scheme::Dark;
    }
    void statusDot()
    {
        QFETCH(QByteArray, data);
        QFETCH(QString, status);
        QFETCH(QuorvelCommon::Palette::Scheme, scheme);
        ZK_User *anna = m_store->findUserById(2);
        anna->setIconData(data);
        anna->update(QJsonObject {{"status", status}});
        ZkUserView row(anna);
        row.show();
        QVERIFY(QTest::qWaitForWindowExposed(&row));
        // The scheme is shared by the whole process, and QVERIFY leaves the function on failure.
        // The guard puts Light back on every way out.
        const auto restore
            = qScopeGuard([] { QuorvelCommon::Palette::setScheme(QuorvelCommon::Palette::Scheme::Light); });
        // Set after the row is on screen, so the dark cases check that a visible dot follows the
        // change and not just that a new one is painted right.
        QuorvelCommon::Palette::setScheme(scheme);
        ZkIconWidget *icon = row.icon();
        const auto colour
            = [](const char *role) { return QuorvelCommon::Palette::colour(QLatin1String(role)); };
        // The dot fills the bottom-right quarter: online a dot in the accent
        // text's colour, offline a ring in the muted text's colour round a
        // hole of the paper's (not told by colour alone).
        const QPoint centre(icon->width() - icon->width() / 8 - 1, icon->height() - icon->height() / 8 - 1);
        // For an avatar 40 wide the quarter covers pixels 30 to 39 and centre is 34. Offline needs
        // both signs, a ring and a paper-coloured hole, so a full dot in the muted colour does not
        // pass.
        const auto shows = [&](bool online) {
            if (online)
                return near(probe(icon, centre), colour("accentText"));
            bool ring = false;
            // Walks from just outside the dot to its centre, 29 to 34 for a width of 40, and stops
            // at the first muted pixel. The test therefore does not depend on the ring's exact
            // thickness.
            for (int x = centre.x() - icon->width() / 8; x <= centre.x() && !ring; ++x)
                ring = near(probe(icon, QPoint(x, centre.y())), colour("textMuted"));
            return ring && near(probe(icon, centre), colour("paper"));
        };
        QVERIFY2(shows(status == "online"), qPrintable(probe(icon, centre).name()));
        // The initials path still paints its disc (the label ran as well as the dot).
        if (data.isEmpty()) {
            // The point is at the top middle of the disc, away from the dot in the lower right.
            // With a picture the avatar would show the picture's green there, hence the condition.
            QVERIFY(near(probe(icon, QPoint(icon->width() / 2, 4)), colour("accent")));
            QCOMPARE(icon->text(), QStringLiteral("AB"));
        }
        // A change of presence repaints the dot at once.
        anna->setStatus(status == "online" ? CLDeclarations::Offline : CLDeclarations::Online);
        QVERIFY2(shows(status != "online"), qPrintable(probe(icon, centre).name()));
    }

    // D14: a name from the server is shown as it stands, never as markup.
    void namesArePlainText()
    {
        ZK_User *anna = m_store->findUserById(2);
        anna->setName(QStringLiteral("<b>Anna</b><img src=\"x\">"));
        ZkUserView row(anna);
        auto *name = row.findChild<QLabel *>(QStringLiteral("name"));
        // QLabel's default format guesses from the text and would render these tags, so the format
        // is checked as well as the text.
        QCOMPARE(name->textFormat(), Qt::PlainText);
        QCOMPARE(name->text(), anna->name());
        QCOMPARE(row.findChild<QLabel *>(QStringLiteral("login"))->textFormat(), Qt::PlainText);
    }

    void updateAuthed_data()
    {
        QTest::addColumn<QString>("word");
        QTest::addColumn<bool>("authed");
        QTest::newRow("authed") << "authed" << true;
        QTest::newRow("self") << "self" << true;
        // The words are matched with regard to case: "self" counts as authorised and "Self" does
        // not.
        QTest::newRow("Self") << "Self" << false;
        QTest::newRow("requested") << "requested" << false;
    }
    void updateAuthed()
    {
        QFETCH(QString, word);
        QFETCH(bool, authed);
        ZkUserView row(m_store->findUserById(3));
        auto *name = row.findChild<QLabel *>(QStringLiteral("name"));
        // The starting value is checked first, so a true value afterwards must come from
        // updateAuthed().
        QCOMPARE(name->property("authed").toBool(), false);
        row.updateAuthed(word);
        QCOMPARE(name->property("authed").toBool(), authed);
    }

    void groupExpandsByHeader()
    {
        m_store->getRoot(0, 1); // places the contacts in their groups
        ZkGroupView row(m_store->findGroupById(10));
        row.show();
        QVERIFY(QTest::qWaitForWindowExposed(&row));
        // Both members have their views already while the group is closed; opening it only shows
        // the container.
        QCOMPARE(row.container()->findChildren<ZkUserView *>().size(), 2);
        QVERIFY(!row.container()->isVisible());
        // Presses are sent without releases, so the header is shown to react to the press itself.
        // The right button must leave the group closed.
        QTest::mousePress(row.header(), Qt::RightButton);
        QCOMPARE(row.state(), int(ZkGroupView::Collapsed));
        QTest::mousePress(row.header(), Qt::LeftButton);
        QCOMPARE(row.state(), int(ZkGroupView::Expanded));
        QVERIFY(row.container()->isVisible());
        QTest::mousePress(row.header(), Qt::LeftButton);
        QCOMPARE(row.state(), int(ZkGroupView::Collapsed));
        QVERIFY(!row.container()->isVisible());
    }

    // A group's header band stands on a colour of the scheme.
    void groupHeaderInThePalette()
    {
        ZkGroupView row(m_store->findGroupById(10));
        row.show();
        QVERIFY(QTest::qWaitForWindowExposed(&row));
        // Read near the corner of the header and compared exactly, without the tolerance of
        // near(), as a flat fill has no blended edges there.
        const QColor shown = row.header()->grab().toImage().pixelColor(2, 2);
        QVERIFY2(shown == QuorvelCommon::Palette::colour(QStringLiteral("panel"))
                     || shown == QuorvelCommon::Palette::colour(QStringLiteral("paper")),
                 qPrintable(shown.name()));
    }

    void memberListRowsPerKind()
    {
        ContactListWidget list;
        // Five entries give three rows: Anna, the group and bob. The null entry and the chat are
        // passed over without leaving a gap, so the group is item 1.
        const ZKModelList records {m_store->findUserById(2), nullptr, m_store->findGroupById(10),
                                   m_store->findChatById(100), m_store->findUserById(3)};
        list.setContacts(records);
        QCOMPARE(list.listWidget()->count(), 3);
        QVERIFY(qobject_cast<ZkUserView *>(list.listWidget()->itemWidget(list.listWidget()->item(0))));
        QVERIFY(qobject_cast<ZkGroupView *>(list.listWidget()->itemWidget(list.listWidget()->item(1))));
        // The same list again gives the same rows once.
        list.setContacts(records);
        QCOMPARE(list.listWidget()->count(), 3);
        // A list of nothing but a chat gives no rows, and the earlier rows must still be cleared.
        list.setContacts({m_store->findChatById(100)});
        QCOMPARE(list.listWidget()->count(), 0);
    }

    // Guards the mend: the member list no longer grows with every new contact of the store.
    void memberListIgnoresNewContacts()
    {
        ContactListWidget list;
        list.setContacts({m_store->findUserById(2)});
        // Adding to the store must leave the list alone; the row appears once userAdd() is called
        // for the contact.
        m_store->addUser(new ZK_User(user(9, "Stranger", "authed")));
        QCOMPARE(list.listWidget()->count(), 1);
        list.userAdd(m_store->findUserById(9));
        QCOMPARE(list.listWidget()->count(), 2);
    }

    void avatarSwallowsClicks()
    {
        ContactListWidget list;
        list.setContacts({m_store->findUserById(2)});
        list.show();
        QVERIFY(QTest::qWaitForWindowExposed(&list));
        QSignalSpy clicked(&list, &ContactListWidget::user_clicked);
        QSignalSpy doubleClicked(&list, &ContactListWidget::user_dblclicked);
        auto *row = qobject_cast<ZkUserView *>(list.listWidget()->itemWidget(list.listWidget()->item(0)));
        QTest::mouseClick(row->icon(), Qt::LeftButton);
        QCOMPARE(clicked.count(), 0);
        // The same click on the name gets through, so the zero above is the avatar's doing and not
        // a list that never reports. The signal carries the record itself.
        QTest::mouseClick(row->findChild<QLabel *>(QStringLiteral("name")), Qt::LeftButton);
        QCOMPARE(clicked.count(), 1);
        QCOMPARE(clicked.first().first().value<ZK_User *>(), m_store->findUserById(2));
        // Uses the login label this time, so both text labels are shown to let mouse events
        // through to the row.
        QTest::mouseDClick(row->findChild<QLabel *>(QStringLiteral("login")), Qt::LeftButton);
        QCOMPARE(doubleClicked.count(), 1);
    }

    // D16: a row whose record a reload removed does nothing.
    void removedRecordLeavesRowInert()
    {
        ContactListWidget list;
        list.setContacts({m_store->findUserById(3)});
        QSignalSpy clicked(&list, &ContactListWidget::user_clicked);
        m_store->loadContactList(contactList({user(1, "Me", "authed"), user(2, "Anna Berg", "authed")}), 1);
        // Runs deletions the reload may have put off, so the row is clicked after its record is
        // gone.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        // Calls the handler directly, so this test needs neither a window on screen nor a mouse
        // event. The item is still in the list although bob is no longer in the store.
        list.itemClicked(list.listWidget()->item(0));
        QCOMPARE(clicked.count(), 0);
    }
};

QUORVEL_TEST_MAIN(TestRowViews)
#include "tst_rowviews.moc"
