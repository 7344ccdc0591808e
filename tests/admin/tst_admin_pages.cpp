/*
 * Drives the administration pages against a test server with a demo organisation: a test opens the
 * section or builds single pages, clicks and types in their QML items, then compares the page, the
 * Director's data and the admin commands the server received. init() makes a new server and signs
 * alice in for each test and data row, because tests change the organisation. The free functions
 * find, click and measure QML items; shownSection() and openSection() bring the section up,
 * unactivated or loaded. Outcomes come back through signals and popups, so a test waits for a
 * state before it goes on.
 */
#include "AdminCommands.h"
#include "AdminQmlTypes.h"
#include "AdminRig.h"
#include "AdminSection.h"
#include "AdministrationWidget.h"
#include "AppModule.h"
#include "AppSectionInfo.h"
#include "DemoOrganisation.h"
#include "Director.h"
#include "FilterProxyModels.h"
#include "FixtureEditor.h"
#include "GroupWidget.h"
#include "ImageProvider.h"
#include "Invite.h"
#include "MarkupProbe.h"
#include "Presenter.h"
#include "SecurityGroup.h"
#include "SharedQmlEngine.h"
#include "Storage.h"
#include "TestKeys.h"
#include "TestRunner.h"
#include "TextScale.h"
#include "UnitWidget.h"
#include "User.h"
#include "UserWidget.h"

#include <QAccessible>
#include <QApplication>
#include <QDirIterator>
#include <QHBoxLayout>
#include <QQmlComponent>
#include <QQmlContext>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSplitter>
#include <QStackedWidget>
#include <QTcpServer>
#include <QTranslator>

#include <algorithm>

using namespace TestSupport;

namespace {

// Filled by collectMessages() while that is installed as the message handler. It is global because
// a Qt message handler is a plain function and can't carry an object.
QStringList g_messages;

// Keeps warnings and worse and drops debug and info output, so a message in the list means that
// something was wrong with the page being loaded.
void collectMessages(QtMsgType type, const QMessageLogContext &, const QString &message)
{
    if (type != QtDebugMsg && type != QtInfoMsg)
        g_messages << message;
}

// The demo organisation with a key pair for alice, the user the tests sign in as. initTestCase()
// calls TestKeys::prepare() before any fixture is built.
QJsonObject pagesFixture()
{
    return FixtureEditor(DemoOrganisation::fixture()).withKeyPair("alice", TestKeys::pair(0)).fixture();
}

// Gives null both while the page has not loaded and when it has no such item, so a test can poll
// it with QTRY_VERIFY during loading. It finds QQuickItems by object name; a popup is a QObject
// but not an item, so tests look popups up with findChild<QObject *>.
QQuickItem *child(QQuickWidget *widget, const char *name)
{
    return widget->rootObject() ? widget->rootObject()->findChild<QQuickItem *>(QString::fromLatin1(name))
                                : nullptr;
}

// Clicks a point given in the item's own coordinates; a negative x, as in the default, means the
// middle. An item of 100 x 40 px is then clicked at (50, 20). The point is mapped to the scene,
// whose coordinates are those of the widget that shows it.
void click(QQuickWidget *widget, QQuickItem *item, QPointF at = QPointF(-1, -1))
{
    QVERIFY(item);
    if (at.x() < 0)
        at = QPointF(item->width() / 2, item->height() / 2);
    const QPointF scene = item->mapToScene(at);
    QTest::mouseClick(widget, Qt::LeftButton, Qt::NoModifier, scene.toPoint());
}

// Waits until the page's OK popup has closed: it is modal, so a click while it
// shows closes it instead of reaching the page, as it does for a person.
void okPopupClosed(QQuickWidget *page)
{
    // The popup has to exist already, so call this after a first success message has been shown:
    // the help page makes its popup no earlier than that.
    QObject *ok = page->rootObject()->findChild<QObject *>(QStringLiteral("okPopup"));
    QVERIFY(ok);
    QTRY_VERIFY_WITH_TIMEOUT(!ok->property("visible").toBool(), QuorvelTest::kEventWait);
}

// Gives a text field the keyboard focus, as a click into its input does.
void focus(QQuickItem *item)
{
    QVERIFY(item);
    item->forceActiveFocus();
}

// The names of the user rows drawn highlighted.
QStringList highlightedUsers(QQuickItem *list)
{
    // Rows hang under the list's contentItem as visual children, so they are read from
    // childItems() and not with findChild(). A null list gives an empty result, the same as
    // "nothing highlighted", so a test that expects no highlight has to check its list first.
    QStringList names;
    const auto *view = list ? list->property("contentItem").value<QQuickItem *>() : nullptr;
    if (!view)
        return names;
    for (QQuickItem *row : view->childItems()) {
        if (row->isVisible() && row->property("isSelect").toBool())
            names << row->property("firstText").toString();
    }
    return names;
}

// The names of the user rows shown, in the order of the list.
QStringList shownUsers(QQuickItem *list)
{
    // Gives the rows the view has built and shows, which for a long list can be fewer than the
    // model holds; compare a beginning of the list, not its length. Children without a name text
    // are left out as they are not user rows.
    QList<QQuickItem *> rows;
    const auto *view = list ? list->property("contentItem").value<QQuickItem *>() : nullptr;
    if (view) {
        for (QQuickItem *row : view->childItems()) {
            if (row->isVisible() && !row->property("firstText").toString().isEmpty())
                rows << row;
        }
    }
    // childItems() comes in stacking order, which need not be the order on screen, so the rows are
    // sorted by their y.
    std::sort(rows.begin(), rows.end(), [](QQuickItem *a, QQuickItem *b) { return a->y() < b->y(); });
    QStringList names;
    for (QQuickItem *row : qAsConst(rows))
        names << row->property("firstText").toString();
    return names;
}

// The proxy row of the user with this display name, -1 when it is not listed.
int userRow(const logic::ou::Director &director, const QString &name)
{
    const QAbstractItemModel *proxy = director.presenter()->userProxyModel();
    // roleNames() maps numbers to names, so the role's number is looked up backwards from "name".
    // The row returned is one of the filtered and sorted proxy, which is the row the list draws,
    // and not one of the source model.
    const int nameRole = proxy->roleNames().key("name");
    for (int row = 0; row < proxy->rowCount(); ++row) {
        if (proxy->index(row, 0).data(nameRole).toString() == name)
            return row;
    }
    return -1;
}

// The rectangle of `item` in its scene that its clipping ancestors leave in
// sight, and whether one of them scrolls up and down (a list, a flicking
// area), which brings the rest into sight.
QRectF shownPart(QQuickItem *item, const QRectF &inItem, bool *scrolls)
{
    // Walks the ancestors alone; the item's own clipping is up to the caller. The flag is set but
    // not cleared here, so it must come in as false. Example: a text 40 px high at y 80, in a
    // clipping box 100 px high at y 0, keeps a part 20 px high.
    QRectF shown = item->mapRectToScene(inItem);
    for (QQuickItem *up = item->parentItem(); up; up = up->parentItem()) {
        // A page that scrolls up and down (the swiped pages only sideways).
        if (up->inherits("QQuickFlickable") && up->property("contentHeight").toReal() > up->height() + 1)
            *scrolls = true;
        // Intersecting at every clipping ancestor matters, as an outer one can cut off what an
        // inner one leaves in sight.
        if (up->clip())
            shown &= up->mapRectToScene(QRectF(0, 0, up->width(), up->height()));
    }
    return shown;
}

bool shown(QQuickItem *item)
{
    // opacity() is an item's own value: a text in a fully transparent parent still reports 1. The
    // whole chain is therefore checked, and one hidden or transparent ancestor is enough to hide
    // the item.
    for (QQuickItem *up = item; up; up = up->parentItem()) {
        if (!up->isVisible() || qFuzzyIsNull(up->opacity()))
            return false;
    }
    return true;
}

// What a person cannot read on a page: a text cut short with "…", cut off
// by what holds it or by the page's edge, drawn over another text or a
// picture, or running out of the button it names. One line each.
QStringList unreadable(QQuickWidget *page)
{
    // A text or picture in sight: the item for the ancestor check, the visible part in scene
    // coordinates for the overlap check, and the words that name it in a fault.
    struct Drawn
    {
        QQuickItem *item;
        QRectF rect;
        QString what;
    };
    QList<Drawn> drawn;
    QStringList faults;
    const QRectF pageRect(0, 0, page->width(), page->height());
    // Down the items as drawn (list rows and dialogs have no QObject parent
    // on the page).
    QList<QQuickItem *> items;
    // Starts at the window's content item and not at the page's root object, since open popups are
    // drawn beside the page and would be missed below the root. The list serves as a stack: an
    // item is taken off the end and its children are put on.
    QList<QQuickItem *> next {page->quickWindow()->contentItem()};
    while (!next.isEmpty()) {
        QQuickItem *item = next.takeLast();
        items << item;
        next << item->childItems();
    }
    // With a dialog open, what it covers is not read: only the dialog.
    QList<QQuickItem *> overDialog;
    for (QQuickItem *item : qAsConst(items)) {
        // The search begins at the parent, so the popup's own item is not collected, just what
        // lies in it. A popup that is closed or transparent fails shown() and doesn't count.
        for (QQuickItem *up = item->parentItem(); up; up = up->parentItem()) {
            if (up->inherits("QQuickPopupItem") && shown(up)) {
                overDialog << item;
                break;
            }
        }
    }
    // Without an open popup the list stays as it is and the whole page is read.
    if (!overDialog.isEmpty())
        items = overDialog;
    for (QQuickItem *item : qAsConst(items)) {
        if (item->window() != page->quickWindow() || !shown(item) || item->width() < 1 || item->height() < 1)
            continue;
        // The types are matched by class name because Qt's classes for these items are private. An
        // image without a source draws nothing and is skipped, as is a text of blanks.
        const bool isText = item->inherits("QQuickText") || item->inherits("QQuickTextInput");
        const bool isPicture = item->inherits("QQuickImage") && !item->property("source").toUrl().isEmpty();
        if (!isText && !isPicture)
            continue;
        const QString text = item->property("text").toString();
        if (isText && text.trimmed().isEmpty())
            continue;
        const QString what = isText ? QStringLiteral("'%1'").arg(text) : item->property("source").toString();
        QRectF inItem = QRectF(0, 0, item->width(), item->height());
        // For a text the painted area is measured, not the item's size: text that runs out of its
        // item has a larger bounding rectangle, and that is what can be cut off or cover a
        // neighbour. Other items are measured by their own box.
        if (item->inherits("QQuickText")) {
            inItem = item->boundingRect();
            if (item->property("truncated").toBool())
                faults << QStringLiteral("cut short: %1").arg(what);
        }
        // shownPart() looks at ancestors alone, so the item's own clip is applied here.
        if (item->clip())
            inItem &= QRectF(0, 0, item->width(), item->height());
        bool scrolls = false;
        const QRectF whole = item->mapRectToScene(inItem);
        const QRectF visible = shownPart(item, inItem, &scrolls) & pageRect;
        // Nothing of the item is in sight, as on a page swiped away or a row scrolled out, so
        // there is nothing to judge.
        if (visible.isEmpty())
            continue;
        // One pixel is allowed for rounding: of a text 20 px high, 19.5 visible pixels pass and 18
        // give "cut off: ... (18 of 20 px high)". Inside an area that scrolls up and down a cut is
        // no fault, since scrolling brings the rest into sight. The message gives the heights even
        // when the width was cut.
        if (!scrolls && (visible.height() < whole.height() - 1 || visible.width() < whole.width() - 1))
            faults << QStringLiteral("cut off: %1 (%2 of %3 px high)")
                          .arg(what)
                          .arg(visible.height())
                          .arg(whole.height());
        // Whether the holder is a button is asked of its accessible role, so it works for any QML
        // type that announces itself as one. The unclipped rectangle is compared: text that the
        // button itself cuts off has still run out of it.
        if (isText) {
            QQuickItem *holder = item->parentItem();
            QAccessibleInterface *told = holder ? QAccessible::queryAccessibleInterface(holder) : nullptr;
            if (told && told->role() == QAccessible::Button) {
                const QRectF button = holder->mapRectToScene(QRectF(0, 0, holder->width(), holder->height()));
                if (!button.adjusted(-1, -1, 1, 1).contains(whole))
                    faults << QStringLiteral("out of its button: %1").arg(what);
            }
        }
        drawn.append({item, visible, what});
    }
    // Compares each pair once. An item and its ancestor are meant to share their place and are
    // skipped. An overlap has to be more than 2 px both ways: 3 x 10 px is reported, 2 x 10 px is
    // not. Two pictures over each other count as well as text.
    for (int a = 0; a < drawn.size(); ++a) {
        for (int b = a + 1; b < drawn.size(); ++b) {
            const Drawn &one = drawn.at(a);
            const Drawn &other = drawn.at(b);
            if (one.item->isAncestorOf(other.item) || other.item->isAncestorOf(one.item))
                continue;
            const QRectF both = one.rect & other.rect;
            if (both.width() > 2 && both.height() > 2)
                faults << QStringLiteral("%1 over %2").arg(one.what, other.what);
        }
    }
    return faults;
}

void settle()
{
    // A fixed wait that keeps the event loop running, for animations and late building that a test
    // has no single signal for.
    QTest::qWait(900);
}

// Writes a picture for a person to look at. The result of saving is not checked, so a failed write
// does not fail the test. The call also delays the test by the 900 ms of settle().
void save(QWidget *widget, const QString &name)
{
    settle();
    widget->grab().save(QStringLiteral("/tmp/admin_%1.png").arg(name));
}

// The interface's language and the desktop's text size as a person has
// chosen them before the section opens; both back as they were at the end.
class LanguageAndTextScale
{
public:
    // Has to be made before the section is opened, because pages take their texts and fonts when
    // they are built. With the Russian interface no translator is loaded and ready() stays true;
    // with English, ready() tells whether the translation was found.
    LanguageAndTextScale(bool english, qreal textScale)
        : m_desktop(QApplication::font())
    {
        if (english) {
            m_ready = m_translator.load(QStringLiteral(":/translations/en.qm"));
            QCoreApplication::installTranslator(&m_translator);
        }
        QFont larger = m_desktop;
        // Scales the font found at the start: with a 10 pt desktop font and a scale of 2 the pages
        // get 20 pt.
        larger.setPointSizeF(m_desktop.pointSizeF() * textScale);
        // As the desktop sets it at start: the shared engine keeps the fonts it was made with.
        if (SharedQmlEngine::exists())
            delete SharedQmlEngine::engine();
        // Set after the old engine is gone and before a new one is made, so the next page gets an
        // engine with the larger font.
        QApplication::setFont(larger);
        QuorvelCommon::TextScale::setFactor(textScale);
    }
    // Puts back the font, the factor and the language, and drops the engine once more so the next
    // test does not inherit large fonts. The pages use that engine, so they must be gone by now:
    // tests declare this object before the window and the section, which are then destroyed first.
    ~LanguageAndTextScale()
    {
        if (SharedQmlEngine::exists())
            delete SharedQmlEngine::engine();
        QApplication::setFont(m_desktop);
        QuorvelCommon::TextScale::setFactor(1);
        QCoreApplication::removeTranslator(&m_translator);
    }
    // The object stands for state of the whole process; a copy would restore it a second time, and
    // too early.
    LanguageAndTextScale(const LanguageAndTextScale &) = delete;
    LanguageAndTextScale &operator=(const LanguageAndTextScale &) = delete;

    bool ready() const { return m_ready; }

private:
    QTranslator m_translator;
    const QFont m_desktop;
    bool m_ready = true;
};

} // namespace

// The administration section and its QML pages, offscreen.
class TestAdminPages : public QObject
{
    Q_OBJECT

    std::unique_ptr<TestServer> m_server;
    // Signed in to m_server by init(). cleanup() drops it first, while the server it is connected
    // to still runs.
    std::unique_ptr<AdminRig> m_alice;

    QStringList adminCommands() const
    {
        // Names of the admin commands the server has received, in order of arrival. The client's
        // other traffic is left out, so a test can compare the whole list. It reaches back to the
        // last clearFrames(), which a test calls just before the step it wants to count.
        QStringList commands;
        for (const ReceivedFrame &frame : m_server->receivedFrames()) {
            if (AdminCommands::isAdminCommand(frame.command))
                commands << frame.command;
        }
        return commands;
    }

    // The section shown as the workspace shows it, not yet activated; split
    // as the workspace splits its panes (each as wide as it asks for, the
    // list's at least 300 px), or with the page taking what the list leaves.
    static std::unique_ptr<AdminSection> shownSection(QWidget &window, bool split = false)
    {
        // The layout takes the section's two panes as children of the window. Tests declare the
        // window before the section, so the section is destroyed first and the panes go with the
        // window afterwards.
        auto section = std::make_unique<AdminSection>();
        const IAppSectionHandler::Data data = section->load();
        auto *layout = new QHBoxLayout(&window);
        layout->setContentsMargins(0, 0, 0, 0);
        // With a splitter the panes get the widths they ask for, which is what the large-text test
        // needs; in the plain layout the page has a stretch of 1 and takes what the list leaves.
        if (split) {
            auto *splitter = new QSplitter;
            data.leftWidget->setMinimumWidth(300);
            splitter->addWidget(data.leftWidget);
            splitter->addWidget(data.rightWidget);
            // Without this a pane could be pushed below its minimum width down to nothing.
            splitter->setChildrenCollapsible(false);
            splitter->setHandleWidth(1);
            layout->addWidget(splitter);
        } else {
            data.leftWidget->setMinimumWidth(320);
            layout->addWidget(data.leftWidget);
            layout->addWidget(data.rightWidget, 1);
        }
        // A default size; a test that needs another one has to resize the window again after this.
        window.resize(1200, 760);
        window.show();
        return section;
    }

    // The section shown as the workspace shows it, activated and loaded.
    std::unique_ptr<AdminSection> openSection(QWidget &window, bool split = false)
    {
        std::unique_ptr<AdminSection> section = shownSection(window, split);
        // Made before the activation, so that the end of the load can't slip past unseen. On a
        // timeout the result is null, which is why callers check it before they use the section.
        QSignalSpy loaded(section->director(), &logic::ou::Director::endResetData);
        section->setActive(true);
        if (!loaded.wait(QuorvelTest::kEventWait))
            return nullptr;
        // The user list is built a slice at a time: the section is open once it shows.
        AdministrationWidget *view = section->administrationView();
        if (!QTest::qWaitFor([view] { return view->rootObject() != nullptr; }, QuorvelTest::kEventWait))
            return nullptr;
        // Lets what the load has set off, such as its popup and the list's rows, move on before a
        // test begins to click.
        settle();
        return section;
    }

private slots:
    void initTestCase()
    {
        // Once for the whole run. The QML types have to be registered before the first page that
        // imports them is loaded.
        TestKeys::prepare(1);
        Quorvel::AppModule::registerQmlTypes();
        AdminQmlTypes::registerQmlTypes();
    }

    void init()
    {
        QString error;
        // A new server for each test, because tests rename, add and remove users. On failure the
        // pointer is null and error holds the reason, which becomes the test's message.
        m_server = TestServer::started(pagesFixture(), &error);
        QVERIFY2(m_server, qPrintable(error));
        m_alice = std::make_unique<AdminRig>("alice");
        QVERIFY(m_alice->signIn(*m_server, "alice", "alice-demo"));
    }
    void cleanup()
    {
        m_alice.reset();
        m_server.reset();
    }

    // Every page of the section is a page of the window's one QML engine (a
    // first visit builds objects, not engines); the names the pages share
    // ("isCreate") are each page's own.
    void pagesShareTheWindowsEngine()
    {
        logic::ou::Director director;
        AdministrationWidget tree(&director, false, nullptr);
        UserWidget user(&director, false, nullptr);
        UnitWidget unit(&director, nullptr);
        GroupWidget group(&director, nullptr);
        for (QQuickWidget *page : std::initializer_list<QQuickWidget *> {&tree, &user, &unit, &group}) {
            QCOMPARE(page->engine(), SharedQmlEngine::engine());
            QCOMPARE(page->status(), QQuickWidget::Ready);
        }
        // Only this page is told to create something. The other two must still answer false, and
        // the root context, whose properties every page would see, must not know the name at all.
        unit.setEmptyUnit();
        QCOMPARE(unit.pageContext()->contextProperty(QStringLiteral("isCreate")).toBool(), true);
        QCOMPARE(user.pageContext()->contextProperty(QStringLiteral("isCreate")).toBool(), false);
        QCOMPARE(group.pageContext()->contextProperty(QStringLiteral("isCreate")).toBool(), false);
        QVERIFY(
            !SharedQmlEngine::engine()->rootContext()->contextProperty(QStringLiteral("isCreate")).isValid());
    }

    void filesLoadWithoutWarnings_data()
    {
        QTest::addColumn<QString>("path");
        for (const char *folder : {":/qml/AdminMenu", ":/qml/ItemDialog", ":/qml/UserDialog",
                                   ":/qml/UnitDialog", ":/qml/GroupDialog"}) {
            // Lists the files that lie directly in the folder, so a new QML file there is tested
            // without a change here. The row's name drops the first six characters, ":/qml/":
            // ":/qml/UserDialog/Main.qml" becomes "UserDialog/Main.qml".
            QDirIterator it(QString::fromLatin1(folder), {QStringLiteral("*.qml")}, QDir::Files);
            while (it.hasNext()) {
                const QString path = it.next();
                QTest::newRow(qPrintable(path.mid(6))) << path;
            }
        }
    }
    void filesLoadWithoutWarnings()
    {
        QFETCH(QString, path);
        logic::ou::Director director;
        // The organisation is loaded first, so that the user, unit and group with id 2 looked up
        // below are there to be put into the context.
        QSignalSpy loaded(&director, &logic::ou::Director::endResetData);
        director.getAllList();
        QVERIFY(loaded.wait(QuorvelTest::kEventWait));
        // An engine of its own and not the shared one: the names set on its root context below
        // would otherwise be seen by every other page.
        QQmlEngine engine;
        // As the window's engine has it: the pictures drawn in the palette's colours.
        engine.addImageProvider(ImageProvider::scheme(), new ImageProvider);
        QQmlContext *context = engine.rootContext();
        // These names have to stand before the file is created. A binding that reads an undefined
        // name logs a ReferenceError, which this test would count against the file.
        context->setContextProperty(QStringLiteral("Director"), &director);
        context->setContextProperty(QStringLiteral("Presenter"), director.presenter());
        context->setContextProperty(QStringLiteral("isSimple"), true);
        context->setContextProperty(QStringLiteral("isCreate"), false);
        context->setContextProperty(QStringLiteral("currentUser"),
                                    QVariant::fromValue(director.storage()->findUser(2)));
        context->setContextProperty(QStringLiteral("currentUnit"),
                                    QVariant::fromValue(director.storage()->findUnit(2)));
        context->setContextProperty(QStringLiteral("currentGroup"),
                                    QVariant::fromValue(director.storage()->findGroup(2)));
        QQuickWindow window;
        window.resize(900, 700);
        // The file under test is created in the context of this page and placed in it, so names it
        // expects from its surroundings can be found. The page itself is built before the messages
        // are cleared.
        QQmlComponent pageComponent(&engine, QUrl(QStringLiteral("qrc:/qml/Utils/MainItem.qml")));
        std::unique_ptr<QObject> pageObject(pageComponent.create());
        auto *page = qobject_cast<QQuickItem *>(pageObject.get());
        page->setSize(QSizeF(900, 700));
        page->setParentItem(window.contentItem());

        // Cleared right before the handler is installed, so what is collected comes from the file
        // under test and not from the load or the page around it.
        g_messages.clear();
        const QtMessageHandler previous = qInstallMessageHandler(collectMessages);
        QQmlComponent component(&engine, QUrl(QStringLiteral("qrc") + path));
        // Creation is split in two so that the parent is set before the bindings and completion
        // handlers run. With create() a binding to the parent would first meet null and log a
        // warning.
        std::unique_ptr<QObject> object(component.beginCreate(qmlContext(page)));
        if (auto *item = qobject_cast<QQuickItem *>(object.get()))
            item->setParentItem(page);
        // Every beginCreate() that gave an object needs its completeCreate(). If the file did not
        // compile there is no object, and the component's errors are reported further down.
        if (object)
            component.completeCreate();
        window.show();
        QTest::qWait(50);
        // Destroyed while messages are still collected, so a warning on the way down counts too.
        // The old handler is back before the checks, as a failing QVERIFY2 returns at once and
        // would leave this one installed.
        object.reset();
        qInstallMessageHandler(previous);
        QVERIFY2(component.errors().isEmpty(), qPrintable(component.errorString()));
        QVERIFY2(g_messages.isEmpty(), qPrintable(g_messages.join(QLatin1Char('\n'))));
    }

    void simpleSectionEditsAUser()
    {
        QWidget window;
        // Drops what the sign-in sent, so that opening the section can be shown to cost exactly
        // one admin command.
        m_server->clearFrames();
        std::unique_ptr<AdminSection> section = openSection(window);
        QVERIFY(section);
        QCOMPARE(adminCommands(), QStringList {"admin.getAllList"});
        QCOMPARE(section->info()->title(), QStringLiteral("Админ"));
        AdministrationWidget *view = section->administrationView();
        auto *userPage = qobject_cast<UserWidget *>(section->rightPane()->currentWidget());
        QVERIFY(userPage);
        QTRY_VERIFY(child(view, "userList"));
        save(&window, "user_list");

        // Each activation reloads.
        section->setActive(false);
        section->setActive(true);
        // Two in all: the load made by openSection() and the one made by this activation. The
        // frames are not cleared in between.
        QTRY_COMPARE(adminCommands().count(QStringLiteral("admin.getAllList")), 2);
        // The count tells that the server has the request, not that the answer is back; the list
        // should be filled again before it is clicked.
        QTest::qWait(200);

        QSignalSpy selected(view, &AdministrationWidget::selectUser);
        QQuickItem *list = child(view, "userList");
        // Rows are taken to be 68 px high, so y = 68 * 1 + 34 = 102 is the middle of the second
        // row.
        click(view, list, QPointF(list->width() / 2, 68 * 1 + 34));
        QCOMPARE(selected.count(), 1);
        auto *user = selected.first().first().value<logic::ou::User *>();
        QVERIFY(user);
        QCOMPARE(userPage->source(), QUrl(QStringLiteral("qrc:/qml/UserDialog/Main.qml")));
        QQuickItem *saveButton = child(userPage, "saveButton");
        QVERIFY(saveButton);
        QVERIFY(!saveButton->isEnabled());
        // The box is locked on the signed-in person's own account and open on any other, so being
        // enabled must be the opposite of being the current user.
        QVERIFY(child(userPage, "activeBox")->isEnabled() != user->isCurrentUser());
        save(&window, "user_page_existing");

        QQuickItem *name = child(userPage, "nameField");
        focus(name);
        QTest::keyClicks(userPage, QStringLiteral("X"));
        // The button was disabled before; the first typed letter makes the page differ from the
        // stored user and enables it.
        QTRY_VERIFY(saveButton->isEnabled());
        m_server->clearFrames();
        click(userPage, saveButton);
        QTRY_COMPARE(adminCommands(), QStringList {"admin.ChangeUser"});
        QTRY_VERIFY(user->name().value().endsWith(QLatin1Char('X')));
        // After a successful change the page goes back to the help page by itself, after a while.
        // The name is then compared with the server's record, so the change is known to have been
        // stored there.
        QTRY_COMPARE_WITH_TIMEOUT(userPage->source(),
                                  QUrl(QStringLiteral("qrc:/qml/UserDialog/HelpPage.qml")),
                                  QuorvelTest::kEventWait);
        QCOMPARE(m_server->organisation().userById(user->id())->name, user->name().value());
    }

    void firstVisitBuildsPagesLater_data()
    {
        // With activate false the message is sent by hand while the page does not exist yet; with
        // true it is the answer to the section's first load.
        QTest::addColumn<bool>("activate");
        QTest::addColumn<QString>("message");
        QTest::newRow("a message while the page is built") << false << QStringLiteral("пока строится");
        QTest::newRow("the first load's answer") << true << QStringLiteral("Данные успешно получены");
    }
    // A first visit builds neither page in its own turn; the user's page,
    // built later, still shows the outcome that came meanwhile.
    void firstVisitBuildsPagesLater()
    {
        QFETCH(bool, activate);
        QFETCH(QString, message);
        QWidget window;
        std::unique_ptr<AdminSection> section = shownSection(window);
        auto *userPage = qobject_cast<UserWidget *>(section->rightPane()->currentWidget());
        QVERIFY(userPage);
        // Checked before the event loop has run again: at this point neither pane may have built
        // its page.
        QVERIFY(!userPage->rootObject());
        QVERIFY(!section->administrationView()->rootObject());
        if (activate)
            section->setActive(true);
        else
            emit section->director()->okMessage(message);
        QTRY_VERIFY_WITH_TIMEOUT(userPage->rootObject(), QuorvelTest::kEventWait);
        QCOMPARE(userPage->source(), UserWidget::firstPage());
        // Looked up anew at every call, because the popup doesn't exist until the page has been
        // built and has taken up the message that came earlier.
        const auto okPopup = [userPage] { return userPage->rootObject()->findChild<QObject *>("okPopup"); };
        QTRY_VERIFY_WITH_TIMEOUT(okPopup() && okPopup()->property("visible").toBool(),
                                 QuorvelTest::kEventWait);
        QCOMPARE(okPopup()->property("message").toString(), message);
        QTRY_VERIFY_WITH_TIMEOUT(section->administrationView()->rootObject(), QuorvelTest::kEventWait);
    }

    // The help page makes its message popups when their first message comes
    // and shows that message in them: the load's success, then an error.
    void helpPageShowsMessagesInPopupsMadeOnFirstUse()
    {
        QWidget window;
        std::unique_ptr<AdminSection> section = shownSection(window);
        auto *userPage = qobject_cast<UserWidget *>(section->rightPane()->currentWidget());
        QVERIFY(userPage);
        QTRY_VERIFY(userPage->rootObject());
        QCOMPARE(userPage->source(), UserWidget::firstPage());
        // Returns null until the page has made the popup, which is what the two checks below rely
        // on.
        const auto popup = [userPage](const char *name) {
            return userPage->rootObject()->findChild<QObject *>(QString::fromLatin1(name));
        };
        QVERIFY(!popup("okPopup"));
        QVERIFY(!popup("errorPopup"));

        QSignalSpy loaded(section->director(), &logic::ou::Director::endResetData);
        section->setActive(true);
        QVERIFY(loaded.wait(QuorvelTest::kEventWait));
        QTRY_VERIFY_WITH_TIMEOUT(popup("okPopup") && popup("okPopup")->property("visible").toBool(),
                                 QuorvelTest::kEventWait);
        QObject *ok = popup("okPopup");
        QCOMPARE(ok->property("message").toString(), QStringLiteral("Данные успешно получены"));
        // The success popup closes by itself. Waiting for that shows that a success alone leaves
        // the error popup unmade.
        QTRY_VERIFY_WITH_TIMEOUT(!ok->property("visible").toBool(), QuorvelTest::kEventWait);
        QVERIFY(!popup("errorPopup"));

        emit section->director()->errorMessage(QStringLiteral("Сервер не отвечает"));
        QObject *error = popup("errorPopup");
        // Asked for right after the signal, without a wait: the popup has to be made and given its
        // text within the call, and just its opening may take time.
        QVERIFY(error);
        QCOMPARE(error->property("message").toString(), QStringLiteral("Сервер не отвечает"));
        QTRY_VERIFY(error->property("opened").toBool());
        // A second success reuses the popup made for the first.
        emit section->director()->okMessage(QStringLiteral("второе"));
        QCOMPARE(popup("okPopup"), ok);
        QCOMPARE(ok->property("message").toString(), QStringLiteral("второе"));
        // A success that comes while an error is on show must not take the error away.
        QVERIFY(error->property("visible").toBool());
    }

    void visitTellsItsLoadInPlace_data()
    {
        QTest::addColumn<QString>("load");
        QTest::addColumn<bool>("inPlace");
        QTest::newRow("first visit, the page built meanwhile") << QStringLiteral("first") << true;
        QTest::newRow("later visit") << QStringLiteral("later") << true;
        QTest::newRow("reload asked for") << QStringLiteral("reload") << false;
    }
    // A visit loads the organisation on its own: the success is told at once,
    // drawn whole where it stands, and goes at once, so the list the visit
    // showed is not drawn over for a quarter of a second each time. A load
    // the person asked for grows its pop-up as every outcome does.
    void visitTellsItsLoadInPlace()
    {
        QFETCH(QString, load);
        QFETCH(bool, inPlace);
        QWidget window;
        // For "first" the section is shown but has loaded nothing, so the activation further down
        // is its first. The other two cases start from a section that has already loaded once.
        std::unique_ptr<AdminSection> section
            = load == QLatin1String("first") ? shownSection(window) : openSection(window);
        QVERIFY(section);
        auto *userPage = qobject_cast<UserWidget *>(section->rightPane()->currentWidget());
        QVERIFY(userPage);
        const auto okPopup = [userPage]() -> QObject * {
            return userPage->rootObject() ? userPage->rootObject()->findChild<QObject *>("okPopup") : nullptr;
        };
        // The first load's popup must be gone, or the frames counted below would include it.
        if (load != QLatin1String("first"))
            okPopupClosed(userPage);
        // An outcome grown and shrunk before the visit leaves nothing of its run.
        if (load == QLatin1String("later")) {
            emit section->director()->okMessage(QStringLiteral("данные пользователя успешно изменены"));
            QTRY_VERIFY_WITH_TIMEOUT(!okPopup()->property("visible").toBool(), QuorvelTest::kEventWait);
        }

        // Every frame the page draws with the popup on show, and whether the
        // popup was fully open in the very call that showed it.
        double smallest = 2;
        int framesShown = 0;
        bool shownWithTheAnswer = false;
        bool openWithTheAnswer = false;
        QObject watch;
        // Called as a frame is about to be drawn, so scale and opacity are read as that frame
        // shows them; a direct connection keeps the call from being put off to a later one. The
        // context object is declared after the variables the lambdas write, so it is destroyed
        // first and both connections end with it.
        connect(
            userPage->quickWindow(), &QQuickWindow::beforeSynchronizing, &watch,
            [&] {
                QObject *ok = okPopup();
                if (!ok || !ok->property("visible").toBool())
                    return;
                ++framesShown;
                smallest = std::min(
                    {smallest, ok->property("scale").toDouble(), ok->property("opacity").toDouble()});
            },
            Qt::DirectConnection);
        // Read inside the signal itself, with no turn of the event loop in between. A popup that
        // animates is visible but not yet "opened" at this moment; one drawn in place is both.
        connect(section->director(), &logic::ou::Director::endResetData, &watch, [&] {
            if (QObject *ok = okPopup()) {
                shownWithTheAnswer = ok->property("visible").toBool();
                openWithTheAnswer = ok->property("opened").toBool();
            }
        });

        QSignalSpy loaded(section->director(), &logic::ou::Director::endResetData);
        // A reload asked for goes straight to the Director, without the section being activated,
        // and that difference decides how its success is shown.
        if (load == QLatin1String("reload")) {
            section->director()->getAllList();
        } else {
            // The section is active already, so it is deactivated first to make the next call a
            // new visit.
            if (load == QLatin1String("later"))
                section->setActive(false);
            section->setActive(true);
        }
        QVERIFY(loaded.wait(QuorvelTest::kEventWait));
        QTRY_VERIFY_WITH_TIMEOUT(okPopup() && okPopup()->property("visible").toBool(),
                                 QuorvelTest::kEventWait);
        QCOMPARE(okPopup()->property("message").toString(), QStringLiteral("Данные успешно получены"));
        QTRY_VERIFY_WITH_TIMEOUT(!okPopup()->property("visible").toBool(), QuorvelTest::kEventWait);
        // Makes sure something was measured: with no frame drawn, smallest would still be its
        // start value of 2.
        QVERIFY(framesShown > 0);
        // The smallest scale or opacity of any frame. Drawn in place, all frames have 1 and 1 and
        // the result is exactly 1; while growing, a frame at a scale of 0.6, say, brings it to 0.6
        // or less.
        QCOMPARE(smallest == 1.0, inPlace);
        // On a first visit the page may not have been built when the answer came, so the state
        // within the signal is not judged.
        if (load != QLatin1String("first")) {
            QVERIFY(shownWithTheAnswer);
            QCOMPARE(openWithTheAnswer, inPlace);
        }
        // A growing outcome after an in-place one grows from its start again.
        if (inPlace) {
            // Back above the range of scale and opacity, which end at 1, so that the next popup is
            // measured by itself.
            smallest = 2;
            emit section->director()->okMessage(QStringLiteral("Пользователь bob успешно создан"));
            QTRY_VERIFY_WITH_TIMEOUT(!okPopup()->property("visible").toBool(), QuorvelTest::kEventWait);
            QVERIFY(smallest < 1.0);
        }
    }

    void ownAccountBoxesAreDisabled()
    {
        QWidget window;
        std::unique_ptr<AdminSection> section = openSection(window);
        QVERIFY(section);
        auto *userPage = qobject_cast<UserWidget *>(section->rightPane()->currentWidget());
        // User 1 is the signed-in account. The user is chosen first and the page loaded after it,
        // an order all tests here keep, so that the page is built with its user in place.
        userPage->setUser(section->director()->storage()->findUser(1));
        userPage->setMainPage();
        QTRY_VERIFY(child(userPage, "activeBox"));
        QVERIFY(!child(userPage, "activeBox")->isEnabled());
        QVERIFY(!child(userPage, "adminBox")->isEnabled());
        QVERIFY(!child(userPage, "loginField")->isEnabled());
    }

    // The controller's longest refusal (a new login without a new password
    // under the stretch) is shown whole on the user's page, in either
    // language and at double text, and names the popup for screen readers.
    void longRefusalShownWhole_data()
    {
        QTest::addColumn<bool>("english");
        QTest::addColumn<qreal>("textScale");
        QTest::newRow("ru, text x1") << false << 1.0;
        QTest::newRow("ru, text x2") << false << 2.0;
        QTest::newRow("en, text x1") << true << 1.0;
        QTest::newRow("en, text x2") << true << 2.0;
    }
    void longRefusalShownWhole()
    {
        QFETCH(bool, english);
        QFETCH(qreal, textScale);
        // Declared before the window and the section, so it is still there while they are
        // destroyed.
        const LanguageAndTextScale chosen(english, textScale);
        QVERIFY(chosen.ready());
        QWidget window;
        std::unique_ptr<AdminSection> section = openSection(window);
        QVERIFY(section);
        auto *userPage = qobject_cast<UserWidget *>(section->rightPane()->currentWidget());
        userPage->setUser(section->director()->storage()->findUser(3));
        userPage->setMainPage();
        QTRY_VERIFY(child(userPage, "nameField"));
        const QString refusal = QCoreApplication::translate(
            "logic::ou::Director",
            "Логин не изменён: если пользователь уже перешёл на защищённый пароль, с новым логином старый "
            "пароль не подойдёт, а проверить это отсюда нельзя. Задайте новый пароль вместе с новым "
            "логином.");
        // Proves that the translation is in use: without an entry translate() returns the Russian
        // source text, and the English rows would then test the wrong words.
        QCOMPARE(refusal.startsWith(QLatin1String("The login was not changed")), english);
        emit section->director()->errorMessage(refusal);
        QObject *popup = userPage->rootObject()->findChild<QObject *>(QStringLiteral("errorPopup"));
        QVERIFY(popup);
        QTRY_VERIFY(popup->property("opened").toBool());
        settle();
        auto *message = popup->findChild<QQuickItem *>(QStringLiteral("popupMessage"));
        QVERIFY(message);
        QCOMPARE(message->property("text").toString(), refusal);
        // Every line inside the popup's box, the box inside the page.
        auto *box = message->parentItem();
        QVERIFY(box);
        // The item can be higher than its text, which stands in its vertical middle, so the
        // rectangle of the lines is worked out: in an item 200 px high, 120 px of text run from 40
        // to 160. If the text is higher than the item, say 140 in 100, the top becomes -20 and
        // shows the overflow.
        const qreal linesHeight = message->property("contentHeight").toReal();
        const QRectF lines = message->mapRectToItem(
            box, QRectF(0, (message->height() - linesHeight) / 2, message->width(), linesHeight));
        QVERIFY2(lines.top() >= 0 && lines.bottom() <= box->height() + 0.5,
                 qPrintable(
                     QStringLiteral("%1..%2 in %3").arg(lines.top()).arg(lines.bottom()).arg(box->height())));
        const QRectF onPage = box->mapRectToScene(QRectF(0, 0, box->width(), box->height()));
        QVERIFY2(onPage.top() >= 0 && onPage.bottom() <= userPage->height(),
                 qPrintable(QStringLiteral("%1..%2 in %3")
                                .arg(onPage.top())
                                .arg(onPage.bottom())
                                .arg(userPage->height())));
        // A screen reader must be given the full refusal, not a shortened one.
        QAccessibleInterface *said = QAccessible::queryAccessibleInterface(message);
        QVERIFY(said);
        QCOMPARE(said->text(QAccessible::Name), refusal);
        save(&window, QStringLiteral("login_refusal_%1_x%2").arg(english ? "en" : "ru").arg(int(textScale)));
    }

    // Administration as a person with large text meets it: the desktop's
    // text twice as large on a 1024x600 screen, and a 1600x1000 screen at
    // 200 % (800x440 for the window), in either language, the panes as the
    // workspace gives them. The user list, a user's page, a new user's page
    // and the invitation: no text cut short or off, none over another text
    // or a picture, none out of its button. Regression: the page's caption
    // ran over the avatar, the fields' labels over their values,
    // "Активный" was cut short, "Сохранить" ran out of its button and was
    // cut off, and the list's names over the logins.
    void pagesReadableAtLargeText_data()
    {
        QTest::addColumn<bool>("english");
        QTest::addColumn<qreal>("textScale");
        QTest::addColumn<QSize>("window");
        // Both windows are 60 px lower than their screen: 600 - 60 = 540, and 1000 / 2 - 60 = 440
        // at 200 %. In the second case the smaller window stands for the scaling, so the text
        // scale stays at 1.
        for (const bool english : {false, true}) {
            const char *language = english ? "en" : "ru";
            QTest::newRow(qPrintable(QStringLiteral("%1, text x2, 1024x600").arg(language)))
                << english << 2.0 << QSize(1024, 540);
            QTest::newRow(qPrintable(QStringLiteral("%1, 1600x1000 at 200 %").arg(language)))
                << english << 1.0 << QSize(800, 440);
        }
    }
    void pagesReadableAtLargeText()
    {
        QFETCH(bool, english);
        QFETCH(qreal, textScale);
        QFETCH(QSize, window);
        const LanguageAndTextScale chosen(english, textScale);
        QVERIFY(chosen.ready());
        QWidget shown;
        shown.resize(window);
        std::unique_ptr<AdminSection> section = openSection(shown, true);
        QVERIFY(section);
        // Set a second time because shownSection() resizes the window to 1200 x 760 while it opens
        // the section.
        shown.resize(window);
        settle();
        const QString tag
            = QStringLiteral("%1_x%2_%3").arg(english ? "en" : "ru").arg(int(textScale)).arg(window.width());
        AdministrationWidget *view = section->administrationView();
        auto *userPage = qobject_cast<UserWidget *>(section->rightPane()->currentWidget());
        // While a popup is open unreadable() reads nothing but the popup, so the page behind it
        // would go unchecked.
        okPopupClosed(userPage);
        QStringList faults = unreadable(view);
        QVERIFY2(faults.isEmpty(), qPrintable(faults.join(QStringLiteral(" | "))));

        userPage->setUser(section->director()->storage()->findUser(3));
        userPage->setMainPage();
        QTRY_VERIFY(child(userPage, "nameField"));
        save(&shown, "large_user_" + tag);
        faults = unreadable(userPage);
        QVERIFY2(faults.isEmpty(), qPrintable(faults.join(QStringLiteral(" | "))));

        // The same page again, now for a user who does not exist yet, with other captions and
        // fields to fit in.
        userPage->setEmptyUser();
        userPage->setMainPage();
        QTRY_VERIFY(child(userPage, "nameField"));
        save(&shown, "large_new_user_" + tag);
        faults = unreadable(userPage);
        QVERIFY2(faults.isEmpty(), qPrintable(faults.join(QStringLiteral(" | "))));

        QSignalSpy code(section->director()->invite(), &logic::Invite::codeChanged);
        // The button is in the list's pane, but the dialog opens over the user's page, so that one
        // is read. With the dialog open its own texts are what is checked.
        click(view, child(view, "inviteButton"));
        QVERIFY(code.wait(QuorvelTest::kEventWait));
        save(&shown, "large_invitation_" + tag);
        faults = unreadable(userPage);
        QVERIFY2(faults.isEmpty(), qPrintable(faults.join(QStringLiteral(" | "))));
    }

    // The user page names the day of the last sign-in; a user who never
    // signed in gets no date (the record would say 1970).
    void lastOnlineIsTheLastSignIn_data()
    {
        QTest::addColumn<int>("userId");
        QTest::addColumn<QString>("shown");
        // init() has just signed this user in, which is why the expected day is today's.
        QTest::newRow("signed in today") << 1
                                         << QStringLiteral("Последний вход: ")
                + QDate::currentDate().toString(QStringLiteral("dd.MM.yyyy"));
        QTest::newRow("never signed in") << 3 << QString();
    }

    void lastOnlineIsTheLastSignIn()
    {
        QFETCH(int, userId);
        QFETCH(QString, shown);
        QWidget window;
        std::unique_ptr<AdminSection> section = openSection(window);
        QVERIFY(section);
        auto *userPage = qobject_cast<UserWidget *>(section->rightPane()->currentWidget());
        userPage->setUser(section->director()->storage()->findUser(userId));
        userPage->setMainPage();
        QTRY_VERIFY(child(userPage, "lastOnline"));
        QQuickItem *lastOnline = child(userPage, "lastOnline");
        // For a user who never signed in the text must be empty and the item hidden as well, so
        // that no bare label is left standing.
        QTRY_COMPARE(lastOnline->property("text").toString(), shown);
        QCOMPARE(lastOnline->isVisible(), !shown.isEmpty());
    }

    void errorKeepsThePageOpen()
    {
        QWidget window;
        std::unique_ptr<AdminSection> section = openSection(window);
        QVERIFY(section);
        auto *userPage = qobject_cast<UserWidget *>(section->rightPane()->currentWidget());
        userPage->setUser(section->director()->storage()->findUser(3));
        userPage->setMainPage();
        // The server is told to refuse the change, so the save below ends in an error.
        m_server->script(
            "admin.ChangeUser",
            CommandScript::replyWith({{"status", "error"}, {"error_code", 100006}, {"error", "No"}}, 1, 500));
        focus(child(userPage, "nameField"));
        QTest::keyClicks(userPage, QStringLiteral("Y"));
        QTRY_VERIFY(child(userPage, "saveButton")->isEnabled());
        click(userPage, child(userPage, "saveButton"));
        QObject *error = userPage->rootObject()->findChild<QObject *>(QStringLiteral("errorPopup"));
        QVERIFY(error);
        QTRY_VERIFY_WITH_TIMEOUT(error->property("opened").toBool(), QuorvelTest::kEventWait);
        // A successful save leaves this page after a while, so a comparison made at once would
        // pass too early. The wait gives such a change time to happen.
        QTest::qWait(1700);
        QCOMPARE(userPage->source(), QUrl(QStringLiteral("qrc:/qml/UserDialog/Main.qml")));
    }

    void newUserPage()
    {
        QWidget window;
        std::unique_ptr<AdminSection> section = openSection(window);
        QVERIFY(section);
        AdministrationWidget *view = section->administrationView();
        auto *userPage = qobject_cast<UserWidget *>(section->rightPane()->currentWidget());
        click(view, child(view, "createButton"));
        QTRY_COMPARE(userPage->source(), QUrl(QStringLiteral("qrc:/qml/UserDialog/Main.qml")));
        save(&window, "user_page_new");
        const QList<QPair<const char *, QString>> fields {
            {"nameField", QStringLiteral("Petr Novy")},
            {"loginField", QStringLiteral("petr")},
            {"emailField", QStringLiteral("petr@demo.ru")},
            {"passwordField", QStringLiteral("Petr-orbit-lamp-42")}};
        // Typed through the keyboard and not set as properties, so the fields report their changes
        // as they do for a person.
        for (const auto &field : fields) {
            focus(child(userPage, field.first));
            QTest::keyClicks(userPage, field.second);
        }
        // The password's dots once ran on under the eye icon at the field's
        // end: the text stops before the icon (its input clips there).
        QTest::keyClicks(userPage, QStringLiteral("-and-a-long-tail-of-characters"));
        QQuickItem *password = child(userPage, "passwordField");
        QQuickItem *eye = child(userPage, "passwordEye");
        QVERIFY(password && eye);
        QQuickItem *input = nullptr;
        // The input lies somewhere inside the field. Its class name is compared by its beginning,
        // because QML can add a suffix to the name of a type it extends.
        for (QQuickItem *item : password->findChildren<QQuickItem *>())
            if (QByteArray(item->metaObject()->className()).startsWith("QQuickTextInput"))
                input = item;
        QVERIFY(input);
        QVERIFY(input->clip());
        // The text must really be too long for the input; otherwise the positions checked next
        // would prove nothing.
        QVERIFY(input->property("contentWidth").toReal() > input->width());
        // Both edges are mapped to the password field, as coordinates of different items can't be
        // compared directly: the input's right edge must not lie beyond the icon's left edge.
        QVERIFY(input->mapToItem(password, QPointF(input->width(), 0)).x()
                <= eye->mapToItem(password, QPointF(0, 0)).x());
        // The cursor stands after the last character typed, so it is the part most likely to run
        // under the icon.
        const QRectF cursor = input->property("cursorRectangle").toRectF();
        QVERIFY(input->mapToItem(password, cursor.topRight()).x()
                <= eye->mapToItem(password, QPointF(0, 0)).x());
        m_server->clearFrames();
        save(&window, "user_page_new_filled");
        click(userPage, child(userPage, "saveButton"));
        QTRY_COMPARE_WITH_TIMEOUT(adminCommands(), QStringList {"admin.CreateUser"}, QuorvelTest::kEventWait);
        QTRY_VERIFY(m_server->organisation().userByLogin(QStringLiteral("petr")));
        // No unit was chosen on the page, and the user is put into unit 1.
        QCOMPARE(m_server->organisation().userByLogin(QStringLiteral("petr"))->unitId, 1);
        // A changed user sends the page back to the help page after a while; the wait shows that a
        // created one does not.
        QTest::qWait(1800);
        // Creating leaves the page open.
        QCOMPARE(userPage->source(), QUrl(QStringLiteral("qrc:/qml/UserDialog/Main.qml")));
    }

    // Regression: the highlight was a row number, so typing "kir" after choosing
    // Борис highlighted Кира while the page still edited Борис.
    void highlightFollowsTheEditedUser_data()
    {
        QTest::addColumn<QString>("filter");
        QTest::addColumn<QStringList>("highlighted");
        // "kir" leaves Борис out of the list, so no row may be highlighted. "петр" keeps him but
        // moves him to another row, and the highlight has to go with him.
        QTest::newRow("filtered out") << QStringLiteral("kir") << QStringList();
        QTest::newRow("listed at another row") << QStringLiteral("петр") << QStringList {"Борис Петров"};
    }
    void highlightFollowsTheEditedUser()
    {
        QFETCH(QString, filter);
        QFETCH(QStringList, highlighted);
        QWidget window;
        std::unique_ptr<AdminSection> section = openSection(window);
        QVERIFY(section);
        AdministrationWidget *view = section->administrationView();
        auto *userPage = qobject_cast<UserWidget *>(section->rightPane()->currentWidget());
        QQuickItem *list = child(view, "userList");
        QVERIFY(list);
        const int row = userRow(*section->director(), QStringLiteral("Борис Петров"));
        // Rules out -1 for a user who is not listed, and row 0 too: in the first row he could not
        // move up when the filter shortens the list.
        QVERIFY(row > 0);
        QSignalSpy selected(view, &AdministrationWidget::selectUser);
        // Row r has its middle at 68 * r + 34, so row 1 is clicked at y = 102.
        click(view, list, QPointF(list->width() / 2, 68 * row + 34));
        QCOMPARE(selected.count(), 1);
        auto *boris = selected.first().first().value<logic::ou::User *>();
        QCOMPARE(boris->name().value(), QStringLiteral("Борис Петров"));
        QTRY_COMPARE(highlightedUsers(list), QStringList {"Борис Петров"});

        // What typing in the search field does.
        presenter::ou::UserProxyModel *proxy = section->director()->presenter()->userProxyModel();
        proxy->setFilter(filter);
        QTRY_COMPARE(highlightedUsers(list), highlighted);
        save(&window,
             QStringLiteral("highlight_") + QString::fromLatin1(QTest::currentDataTag()).replace(' ', '_'));
        // The page edits Борис all along.
        QCOMPARE(userPage->pageContext()->contextProperty("currentUser").value<logic::ou::User *>(), boris);

        proxy->setFilter(QString());
        QTRY_COMPARE(highlightedUsers(list), QStringList {"Борис Петров"});
        // A reload makes new user objects and shows the help page: nothing is edited, nothing highlighted.
        section->setActive(false);
        QSignalSpy loaded(section->director(), &logic::ou::Director::endResetData);
        section->setActive(true);
        QVERIFY(loaded.wait(QuorvelTest::kEventWait));
        // The highlight belongs to the edited user, and that object is gone after the reload. A
        // row highlighted now would mean that something still went by a row number or an old
        // pointer.
        QTRY_COMPARE(highlightedUsers(list), QStringList());
    }

    // Each activation loads the organisation into the page built once: the
    // list shows the users as the server has them now, the search filter still
    // applies, nothing is highlighted and the help page is the one shown before.
    void reloadRefreshesThePageInPlace_data()
    {
        QTest::addColumn<QString>("filter");
        QTest::addColumn<QStringList>("before");
        QTest::addColumn<QStringList>("after");
        // Without a filter the view may not have built all its rows, so just the first two are
        // expected and nothing is compared before the reload.
        QTest::newRow("no filter") << QString() << QStringList()
                                   << QStringList {"Алиса Демидова", "Борис Петров-Водкин"};
        QTest::newRow("filtered: renamed, added, removed")
            << QStringLiteral("петр") << QStringList {"Борис Петров"}
            << QStringList {"Борис Петров-Водкин", "Пётр Петренко"};
    }
    void reloadRefreshesThePageInPlace()
    {
        QFETCH(QString, filter);
        QFETCH(QStringList, before);
        QFETCH(QStringList, after);
        QWidget window;
        std::unique_ptr<AdminSection> section = openSection(window);
        QVERIFY(section);
        AdministrationWidget *view = section->administrationView();
        auto *userPage = qobject_cast<UserWidget *>(section->rightPane()->currentWidget());
        QVERIFY(userPage);
        QQuickItem *list = child(view, "userList");
        QVERIFY(list);
        presenter::ou::UserProxyModel *proxy = section->director()->presenter()->userProxyModel();
        proxy->setFilter(filter);
        if (!before.isEmpty())
            QTRY_COMPARE(shownUsers(list), before);
        // Taken before the server's data changes. One user is added and one removed, so without a
        // filter the count must be the same after the reload.
        const int rowsBefore = proxy->rowCount();
        // Kept to show at the end that the page is the same object and has not been built again.
        QQuickItem *helpPage = userPage->rootObject();
        QVERIFY(helpPage);

        // Meanwhile on the server: Борис renamed, a user added, Максим removed.
        Organisation &organisation = m_server->organisation();
        organisation.editUser(2)->name = QStringLiteral("Борис Петров-Водкин");
        // A copy of user 12's record, taken before that user is removed, so the new user has valid
        // values in the fields not set here. The id is set to 0 and addUser() returns the new one,
        // which must be above 0.
        UserRecord added = *organisation.userById(12);
        added.id = 0;
        added.login = QStringLiteral("petr");
        added.name = QStringLiteral("Пётр Петренко");
        added.email = QStringLiteral("petr@demo.test");
        QVERIFY(organisation.addUser(added) > 0);
        QVERIFY(organisation.removeUser(12));

        section->setActive(false);
        // Listens before the new activation, and its arrival marks the point from which the list
        // may show the new data.
        QSignalSpy loaded(section->director(), &logic::ou::Director::endResetData);
        section->setActive(true);
        QVERIFY(loaded.wait(QuorvelTest::kEventWait));
        // The list's first rows (all of them when filtered).
        QTRY_COMPARE(shownUsers(list).mid(0, after.size()), after);
        // With the filter "петр" the two expected names are all there is, so the count is 2 here,
        // though it was 1 before the reload.
        QCOMPARE(proxy->rowCount(), filter.isEmpty() ? rowsBefore : after.size());
        QCOMPARE(proxy->filter(), filter);
        QCOMPARE(highlightedUsers(list), QStringList());
        QCOMPARE(userPage->source(), QUrl(QStringLiteral("qrc:/qml/UserDialog/HelpPage.qml")));
        QCOMPARE(userPage->rootObject(), helpPage);
        save(&window,
             QStringLiteral("reloaded_") + QString::fromLatin1(QTest::currentDataTag()).replace(' ', '_'));
    }

    // Regression: after a successful create the page still offered to create the
    // same user; a second save got the server's raw "100010: Login used".
    void createdUserIsTheEditedOne()
    {
        QWidget window;
        std::unique_ptr<AdminSection> section = openSection(window);
        QVERIFY(section);
        AdministrationWidget *view = section->administrationView();
        auto *userPage = qobject_cast<UserWidget *>(section->rightPane()->currentWidget());
        click(view, child(view, "createButton"));
        QTRY_COMPARE(userPage->source(), QUrl(QStringLiteral("qrc:/qml/UserDialog/Main.qml")));
        const QList<QPair<const char *, QString>> fields {
            {"nameField", QStringLiteral("Petr Novy")},
            {"loginField", QStringLiteral("petr")},
            {"emailField", QStringLiteral("petr@demo.ru")},
            {"passwordField", QStringLiteral("Petr-orbit-lamp-42")}};
        for (const auto &field : fields) {
            focus(child(userPage, field.first));
            QTest::keyClicks(userPage, field.second);
        }
        click(userPage, child(userPage, "saveButton"));
        QTRY_VERIFY_WITH_TIMEOUT(m_server->organisation().userByLogin(QStringLiteral("petr")),
                                 QuorvelTest::kEventWait);
        // The id is given out by the server, so it is read from there and compared with the user
        // the page holds.
        const int id = m_server->organisation().userByLogin(QStringLiteral("petr"))->id;
        // The user exists on the server before the page has its answer, so the switch from
        // creating to editing is waited for.
        QTRY_COMPARE(userPage->pageContext()->contextProperty("isCreate").toBool(), false);
        auto *user = userPage->pageContext()->contextProperty("currentUser").value<logic::ou::User *>();
        QVERIFY(user);
        QCOMPARE(user->id(), id);

        // The page now edits the stored user: nothing to save, the login fixed.
        QTRY_VERIFY(!child(userPage, "saveButton")->isEnabled());
        QVERIFY(!child(userPage, "loginField")->isEnabled());
        QCOMPARE(child(userPage, "mainPage")->property("caption").toString(),
                 QStringLiteral("Редактирование пользователя"));
        // The new user must be in the list without another load and highlighted, being the one now
        // edited.
        QTRY_COMPARE(highlightedUsers(child(view, "userList")), QStringList {"Petr Novy"});
        save(&window, "user_page_created");

        // The next save changes that user (once the "created" message has gone).
        okPopupClosed(userPage);
        // The "create" command is dropped from the record, so the check at the end shows that the
        // second save sent a change and no second create.
        m_server->clearFrames();
        focus(child(userPage, "nameField"));
        QTest::keyClicks(userPage, QStringLiteral("ich"));
        QTRY_VERIFY(child(userPage, "saveButton")->isEnabled());
        click(userPage, child(userPage, "saveButton"));
        // The letters are added to the name already there: "Petr Novy" and "ich" give "Petr
        // Novyich".
        QTRY_COMPARE_WITH_TIMEOUT(m_server->organisation().userByLogin(QStringLiteral("petr"))->name,
                                  QStringLiteral("Petr Novyich"), QuorvelTest::kEventWait);
        QCOMPARE(adminCommands(), QStringList {"admin.ChangeUser"});
    }

    // A refusal reaches the user in the words of the error table, not as "<code>: <server text>".
    void serverErrorsReadAsTheTable_data()
    {
        QTest::addColumn<QString>("language");
        QTest::addColumn<QJsonValue>("code");
        QTest::addColumn<QString>("shown");
        QTest::newRow("login used") << "Russian" << QJsonValue("100010")
                                    << QStringLiteral("Логин уже используется");
        QTest::newRow("login used, English")
            << "English" << QJsonValue("100010") << QStringLiteral("Login used");
        QTest::newRow("no right on the user")
            << "Russian" << QJsonValue("100006") << QStringLiteral("Админ не имеет прав на пользователя");
        // A code the table lacks falls back to the number and the server's own text, "99999:
        // Refused".
        QTest::newRow("code not in the table")
            << "Russian" << QJsonValue("99999") << QStringLiteral("99999: Refused");
        QTest::newRow("no code") << "Russian" << QJsonValue() << QStringLiteral("Refused");
    }
    void serverErrorsReadAsTheTable()
    {
        QFETCH(QString, language);
        QFETCH(QJsonValue, code);
        QFETCH(QString, shown);
        // Set before the section opens and before the refusal arrives; the words shown depend on
        // it, "Логин уже используется" or "Login used" for the same code.
        m_alice->settings->setLanguage(language);
        QWidget window;
        std::unique_ptr<AdminSection> section = openSection(window);
        QVERIFY(section);
        auto *userPage = qobject_cast<UserWidget *>(section->rightPane()->currentWidget());
        userPage->setUser(section->director()->storage()->findUser(3));
        userPage->setMainPage();
        QJsonObject reply {{"status", "error"}, {"error", "Refused"}};
        if (!code.isUndefined())
            reply.insert("error_code", code);
        m_server->script("admin.ChangeUser", CommandScript::replyWith(reply, 1));
        focus(child(userPage, "nameField"));
        QTest::keyClicks(userPage, QStringLiteral("Y"));
        QTRY_VERIFY(child(userPage, "saveButton")->isEnabled());
        // The message is checked twice: as the Director sends it, and as the popup on the page
        // shows it.
        QSignalSpy errors(section->director(), &logic::ou::Director::errorMessage);
        click(userPage, child(userPage, "saveButton"));
        QVERIFY(errors.wait(QuorvelTest::kEventWait));
        QCOMPARE(errors.first().first().toString(), shown);
        QObject *popup = userPage->rootObject()->findChild<QObject *>(QStringLiteral("errorPopup"));
        QTRY_VERIFY(popup->property("opened").toBool());
        QCOMPARE(popup->property("message").toString(), shown);
    }

    // The invitation opens over the help page and over a user's page alike
    // (the dialog is made on its first opening).
    void invitationFlow_data()
    {
        QTest::addColumn<bool>("overUserPage");
        QTest::newRow("help page") << false;
        QTest::newRow("a user's page") << true;
    }

    void invitationFlow()
    {
        QFETCH(bool, overUserPage);
        QWidget window;
        std::unique_ptr<AdminSection> section = openSection(window);
        QVERIFY(section);
        AdministrationWidget *view = section->administrationView();
        auto *userPage = qobject_cast<UserWidget *>(section->rightPane()->currentWidget());
        if (overUserPage) {
            userPage->setUser(section->director()->storage()->findUser(1));
            userPage->setMainPage();
            QCOMPARE(userPage->source(), QUrl(QStringLiteral("qrc:/qml/UserDialog/Main.qml")));
        }
        // The invitation's code comes from the server after the dialog has been asked for, so its
        // signal is what the test waits for.
        QSignalSpy code(section->director()->invite(), &logic::Invite::codeChanged);
        click(view, child(view, "inviteButton"));
        QVERIFY(code.wait(QuorvelTest::kEventWait));
        // Nothing was chosen, so the invitation starts out with the first unit.
        QCOMPARE(section->director()->invite()->unit(), section->director()->firstUnit());
        QQuickItem *dialog = userPage->rootObject()->findChild<QQuickItem *>(QStringLiteral("inviteDialog"));
        QTest::qWait(400);
        QObject *popup = userPage->rootObject()->findChild<QObject *>(QStringLiteral("inviteDialog"));
        QVERIFY(popup);
        // The popup is there before its opening has finished; the fields are used once it is fully
        // open.
        QTRY_VERIFY(popup->property("opened").toBool());
        Q_UNUSED(dialog)
        QQuickItem *send = userPage->rootObject()->findChild<QQuickItem *>(QStringLiteral("sendButton"));
        QVERIFY(send);
        // An invitation can't be sent before an address has been typed.
        QVERIFY(!send->isEnabled());
        save(&window, "invite_dialog");
        QQuickItem *email
            = userPage->rootObject()->findChild<QQuickItem *>(QStringLiteral("inviteEmailField"));
        focus(email);
        QTest::keyClicks(userPage, QStringLiteral("new@example.com"));
        QTRY_VERIFY(send->isEnabled());
        save(&window, "invite_dialog_filled");
        click(userPage, send);
        // Checked on the server's side, so both the click and the request behind it are known to
        // have worked.
        QTRY_COMPARE(m_server->admin().sentInvites().size(), 1);
        QCOMPARE(m_server->admin().sentInvites().first().first, QStringLiteral("new@example.com"));
    }

    void fullConfiguration()
    {
        // Builds the pages directly on a Director, without the section around them: the section
        // shows the user's page, and the unit and group pages are reached this way.
        logic::ou::Director director;
        QSignalSpy loaded(&director, &logic::ou::Director::endResetData);
        director.getAllList();
        QVERIFY(loaded.wait(QuorvelTest::kEventWait));
        settle();
        AdministrationWidget view(&director, false, nullptr);
        view.resize(360, 700);
        view.show();
        QVERIFY(view.rootObject());
        UnitWidget unitPage(&director, nullptr);
        unitPage.resize(900, 700);
        unitPage.show();
        unitPage.setEmptyUnit();
        unitPage.setMainPage();
        QTRY_VERIFY(child(&unitPage, "nameField"));
        save(&view, "full_view");
        focus(child(&unitPage, "nameField"));
        QTest::keyClicks(&unitPage, QStringLiteral("Store"));
        // The new unit goes below the top unit, as choosing it in the picker does.
        QQuickItem *parentField = child(&unitPage, "parentField");
        QVERIFY(parentField);
        parentField->setProperty("unit", QVariant::fromValue<QObject *>(director.firstUnit()));
        // The property set from here does not pass through the picker, so the mark that the field
        // was changed is set by hand as well.
        parentField->setProperty("isChange", true);
        click(&unitPage, child(&unitPage, "closedBox"));
        QVERIFY(!child(&unitPage, "inviteButton")->isEnabled());
        save(&unitPage, "unit_page_new");
        m_server->clearFrames();
        click(&unitPage, child(&unitPage, "saveButton"));
        // Saving the new unit leads to four admin commands, of which the creation must be the
        // first.
        QTRY_COMPARE_WITH_TIMEOUT(adminCommands().size(), 4, QuorvelTest::kEventWait);
        QCOMPARE(adminCommands().first(), QStringLiteral("admin.CreateOrgUnit"));

        GroupWidget groupPage(&director, nullptr);
        groupPage.resize(900, 700);
        groupPage.show();
        groupPage.setGroup(director.storage()->findGroup(6));
        groupPage.setMainPage();
        QTRY_VERIFY(child(&groupPage, "mainPage"));
        QCOMPARE(director.presenter()->linkItemModel()->rowCount(), 4);
        save(&groupPage, "group_page");
        // A member shown by login is found by name as well.
        QQuickItem *members = child(&groupPage, "memberList");
        QVERIFY(members);
        QQuickItem *search = nullptr;
        // The search field has no object name to go by, so the first text input inside the member
        // list is taken.
        for (QQuickItem *item : members->findChildren<QQuickItem *>()) {
            if (!search && item->inherits("QQuickTextInput"))
                search = item;
        }
        focus(search);
        // keyClicks() is made for Latin characters. Cyrillic ones are sent as key events that
        // carry the character as text with an unknown key code.
        for (const QChar character : QStringLiteral("ершова"))
            QTest::sendKeyEvent(QTest::Click, &groupPage, Qt::Key_unknown, QString(character),
                                Qt::NoModifier);
        QTRY_COMPARE(director.presenter()->linkItemProxyModel()->count(), 1);
        // The row left over shows the login "maria", in which "ершова" does not occur, so it was
        // found by the person's name.
        QCOMPARE(director.presenter()->linkItemProxyModel()->index(0, 0).data(Qt::UserRole + 1).toString(),
                 QStringLiteral("maria"));
        save(&groupPage, "group_page_member_by_name");
    }

    // Names, logins and unit and group names come from the server (and from
    // other users): a picture tag in one is shown as text on every page, and
    // no page fetches the address it names.
    void hostileNamesStayText()
    {
        // Stands for the address in the picture tag. It listens on the local machine, on a free
        // port chosen by the system, and the port number is then written into the tag.
        QTcpServer witness;
        QVERIFY(witness.listen(QHostAddress::LocalHost, 0));
        const QString hostile
            = QStringLiteral("<img src=\"http://127.0.0.1:%1/pixel.png\">").arg(witness.serverPort());
        QJsonObject json = pagesFixture();
        // Appends the tag to the given fields of one record and keeps the text before it. JSON
        // arrays and objects are values, so the changed record is put back into its array and the
        // array into the document; without that the change would be lost.
        const auto spoil = [&json, &hostile](const char *list, int id, const QStringList &fields) {
            QJsonArray records = json.value(QLatin1String(list)).toArray();
            for (int i = 0; i < records.size(); ++i) {
                QJsonObject record = records.at(i).toObject();
                if (record.value("id").toInt() != id)
                    continue;
                for (const QString &field : fields)
                    record.insert(field, record.value(field).toString() + hostile);
                records.replace(i, record);
            }
            json.insert(QLatin1String(list), records);
        };
        spoil("users", 2, {"name", "email", "position", "company"});
        spoil("org_units", 2, {"name"});
        spoil("sec_groups", 2, {"name"});
        // init() has already started a server with the plain fixture and signed in to it. Both are
        // replaced, the client first, so that the spoiled names come in by the normal load.
        m_alice.reset();
        m_server.reset();
        QString error;
        m_server = TestServer::started(json, &error);
        QVERIFY2(m_server, qPrintable(error));
        m_alice = std::make_unique<AdminRig>("alice");
        QVERIFY(m_alice->signIn(*m_server, "alice", "alice-demo"));

        logic::ou::Director director;
        QSignalSpy loaded(&director, &logic::ou::Director::endResetData);
        director.getAllList();
        QVERIFY(loaded.wait(QuorvelTest::kEventWait));
        AdministrationWidget view(&director, false, nullptr);
        view.resize(360, 700);
        view.show();
        UserWidget userPage(&director, false, nullptr);
        userPage.resize(900, 700);
        userPage.show();
        userPage.setUser(director.storage()->findUser(2));
        userPage.setMainPage();
        UnitWidget unitPage(&director, nullptr);
        unitPage.resize(900, 700);
        unitPage.show();
        unitPage.setUnit(director.storage()->findUnit(2));
        unitPage.setMainPage();
        GroupWidget groupPage(&director, nullptr);
        groupPage.resize(900, 700);
        groupPage.show();
        groupPage.setGroup(director.storage()->findGroup(2));
        groupPage.setMainPage();
        QTRY_VERIFY(child(&userPage, "nameField") && child(&unitPage, "nameField")
                    && child(&groupPage, "mainPage"));
        settle();

        int shown = 0;
        for (QQuickWidget *page :
             {static_cast<QQuickWidget *>(&view), static_cast<QQuickWidget *>(&userPage),
              static_cast<QQuickWidget *>(&unitPage), static_cast<QQuickWidget *>(&groupPage)}) {
            // Draws the page once, so texts that are laid out just before drawing have been laid
            // out before they are examined.
            page->grab();
            const QStringList markup = MarkupProbe::itemsReadingMarkup(page->rootObject(), hostile);
            QVERIFY2(markup.isEmpty(), qPrintable(markup.join(QStringLiteral(", "))));
            for (const QQuickItem *item : page->rootObject()->findChildren<QQuickItem *>())
                shown += item->property("text").toString().contains(hostile);
        }
        // If no item held the tag, the checks above would pass without having tested anything.
        QVERIFY(shown > 0);
        // A fetch would have started while the pages laid out; give it time to arrive.
        QTest::qWait(500);
        // The witness does not accept connections, so a single fetch by a page would still be
        // waiting here.
        QVERIFY(!witness.hasPendingConnections());
    }
};

QUORVEL_TEST_MAIN(TestAdminPages)
#include "tst_admin_pages.moc"
