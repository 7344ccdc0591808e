// Where the keyboard lands when a section is opened, by its key (Ctrl+1 …
// Ctrl+6) or by its tab on the section bar: on a control of the section that
// says what it is, as a screen reader following focus reads it, never on a
// pane or the unnamed filler of a QML page.

#include "../sections/ApplicationEngineFixture.h"
#include "AccessibilityAudit.h"
#include "Announcer.h"
#include "AppSectionController.h"
#include "AppSectionInfo.h"
#include "AppSectionPanel.h"
#include "ContactList.h"
#include "DoubleWidget.h"
#include "ShellShortcuts.h"
#include "TestRunner.h"
#include "WSClient.h"

#include <QAccessible>
#include <QQuickItem>
#include <QQuickStyle>
#include <QQuickWidget>
#include <QtTest>

#include <memory>

namespace {

// What a focus event that reached the platform (the bus) said.
struct FocusSeen
{
    QAccessible::Role role = QAccessible::NoRole;
    QString name;
    QString path;
};

QList<FocusSeen> s_focusEvents;

// Installed below the QML bridge's handler: sees the events as they leave
// for the platform, after the bridge has turned a QML page's own into its
// focused item's.
void recordFocus(QAccessibleEvent *event)
{
    if (event->type() != QAccessible::Focus)
        return;
    QAccessibleInterface *iface = event->accessibleInterface();
    if (!iface)
        return;
    s_focusEvents << FocusSeen {iface->role(), iface->text(QAccessible::Name),
                                AccessibilityAudit::pathOf(iface)};
}

// What has focus as the accessibility tree tells it: the focused widget, and
// inside it the item with focus (a QML page's item through the bridge, a
// list's current row).
QAccessibleInterface *focusedInterface()
{
    QWidget *widget = QApplication::focusWidget();
    QAccessibleInterface *iface = widget ? QAccessible::queryAccessibleInterface(widget) : nullptr;
    for (int depth = 0; iface && depth < 10; ++depth) {
        QAccessibleInterface *inner = iface->focusChild();
        if (!inner || inner == iface)
            break;
        iface = inner;
    }
    return iface;
}

// Whether a screen reader has something to read on it: a role that is no
// container's and a name.
bool saysWhatItIs(QAccessible::Role role, const QString &name)
{
    static const QList<QAccessible::Role> containers {QAccessible::NoRole, QAccessible::Client,
                                                      QAccessible::Pane, QAccessible::LayeredPane,
                                                      QAccessible::Window};
    return !containers.contains(role) && !name.trimmed().isEmpty();
}

// The first control on `page` that Tab stops at and that says what it is.
QWidget *namedControlOn(QWidget *page)
{
    for (QWidget *control = page->nextInFocusChain(); control && control != page;
         control = control->nextInFocusChain()) {
        if (!page->isAncestorOf(control) || !control->isVisible() || !control->isEnabled()
            || !(control->focusPolicy() & Qt::TabFocus))
            continue;
        QAccessibleInterface *iface = QAccessible::queryAccessibleInterface(control);
        if (iface && saysWhatItIs(iface->role(), iface->text(QAccessible::Name)))
            return control;
    }
    return nullptr;
}

QString roleName(QAccessible::Role role)
{
    const char *key = QMetaEnum::fromType<QAccessible::Role>().valueToKey(role);
    return key ? QString::fromLatin1(key) : QString::number(role, 16);
}

QString describe(const FocusSeen &seen)
{
    return QStringLiteral("%1 '%2' (%3)").arg(roleName(seen.role), seen.name, seen.path);
}

QString describeFocus()
{
    QAccessibleInterface *iface = focusedInterface();
    if (!iface)
        return QStringLiteral("focus on nothing");
    return QStringLiteral("focus on %1 (%2)")
        .arg(AccessibilityAudit::describe(iface), AccessibilityAudit::pathOf(iface));
}

} // namespace

class TestSectionEntry : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<ContactList> m_store;
    std::unique_ptr<WSClient> m_link;
    std::unique_ptr<ApplicationEngineFixture> m_application;
    std::unique_ptr<DoubleWidget> m_workspace;
    ShellShortcuts *m_keys = nullptr;

    AppSectionController *controller() const { return m_workspace->controller(); }

    void key(int keyCode, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        QWidget *target = QApplication::focusWidget() ? QApplication::focusWidget() : m_workspace.get();
        QTest::keyClick(target, Qt::Key(keyCode), modifiers);
    }

    // Opens the section with its tab on the section bar, as the keyboard
    // does: onto the bar, the arrows to the tab, Return.
    void openByTab(int from, int to)
    {
        m_workspace->panel()->setFocus(Qt::TabFocusReason);
        QTRY_VERIFY(m_workspace->panel()->hasFocus());
        for (int step = from; step < to; ++step)
            key(Qt::Key_Right);
        for (int step = from; step > to; --step)
            key(Qt::Key_Left);
        QAccessibleInterface *tab = focusedInterface();
        QVERIFY(tab);
        QCOMPARE(tab->role(), QAccessible::PageTab);
        key(Qt::Key_Return);
    }

private Q_SLOTS:
    void initTestCase()
    {
        QQuickStyle::setStyle(QStringLiteral("Material"));
        QAccessible::installUpdateHandler(&recordFocus);
        AccessibilityAudit::activate();
        m_store = std::make_unique<ContactList>();
        m_link = std::make_unique<WSClient>(nullptr, nullptr, nullptr, m_store.get());
        m_link->setFrameSink([](const QString &) {});
        m_application = std::make_unique<ApplicationEngineFixture>();
    }

    void cleanupTestCase() { m_application.reset(); }

    void init()
    {
        m_workspace = std::make_unique<DoubleWidget>(nullptr, m_link.get());
        m_workspace->onLogin(true);
        m_keys = new ShellShortcuts(m_workspace.get(), controller());
        m_workspace->resize(1200, 800);
        m_workspace->show();
        QVERIFY(QTest::qWaitForWindowActive(m_workspace.get()));
    }

    void cleanup()
    {
        m_workspace.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    void entering_data()
    {
        QTest::addColumn<int>("from");
        QTest::addColumn<bool>("fromRightPane");
        QTest::addColumn<int>("section");
        QTest::addColumn<bool>("byTab");
        const char *names[] = {"Contacts", "Chats", "Administration", "Files", "Notes", "Settings"};
        for (int section = 1; section <= ShellShortcuts::kSectionKeys; ++section) {
            const char *name = names[section - 1];
            // From the search of Chats (of Contacts for Chats itself), or
            // from a page of Settings (of Files for Settings).
            const int search = section == 2 ? 1 : 2;
            const int page = section == 6 ? 4 : 6;
            QTest::addRow("%s, Ctrl+%d from a search", name, section) << search << false << section << false;
            QTest::addRow("%s, Ctrl+%d from a page", name, section) << page << true << section << false;
            QTest::addRow("%s, its tab", name) << search << false << section << true;
        }
    }
    void entering()
    {
        QFETCH(int, from);
        QFETCH(bool, fromRightPane);
        QFETCH(int, section);
        QFETCH(bool, byTab);
        const QVariant target = controller()->infos().at(section - 1)->id();

        // Where a signed-in user's keyboard is: the search of a list
        // section, or a control on a section's right pane.
        key(Qt::Key_0 + from, Qt::ControlModifier);
        QTRY_COMPARE(controller()->current(), controller()->infos().at(from - 1)->id());
        if (fromRightPane) {
            QWidget *control = namedControlOn(controller()->rightLayout()->currentWidget());
            QVERIFY(control);
            control->setFocus(Qt::TabFocusReason);
        } else {
            key(Qt::Key_F, Qt::ControlModifier);
        }
        QTRY_VERIFY2(
            QApplication::focusWidget()
                && saysWhatItIs(focusedInterface()->role(), focusedInterface()->text(QAccessible::Name)),
            qPrintable(describeFocus()));

        s_focusEvents.clear();
        if (byTab)
            openByTab(from, section);
        else
            key(Qt::Key_0 + section, Qt::ControlModifier);
        QTRY_COMPARE(controller()->current(), target);

        // Focus is in the section, on what says what it is, and the last
        // word on the bus said so too.
        QTRY_VERIFY2(
            focusedInterface()
                && saysWhatItIs(focusedInterface()->role(), focusedInterface()->text(QAccessible::Name)),
            qPrintable(describeFocus()));
        QWidget *focused = QApplication::focusWidget();
        QVERIFY2(!m_workspace->panel()->isAncestorOf(focused) && focused != m_workspace->panel(),
                 qPrintable(describeFocus()));
        // Notes starts on its records, not on the way back to the root folder.
        if (section == 5)
            QCOMPARE(focusedInterface()->text(QAccessible::Name), QStringLiteral("Записи"));
        QTRY_VERIFY(!s_focusEvents.isEmpty());
        QVERIFY2(saysWhatItIs(s_focusEvents.last().role, s_focusEvents.last().name),
                 qPrintable(describe(s_focusEvents.last())));
    }

    // Which section is now shown is said where a screen reader following
    // the keyboard would not say it: the keyboard staying on the same
    // control (Contacts and Chats share their list's search), staying in its
    // pane, or landing on a page tab (Settings' menu). Regression: both
    // panes are named by the section, but a pane around the control left and
    // the control reached is not said again, and Orca said no section's name.
    void switchingSaysWhich_data()
    {
        QTest::addColumn<int>("from");
        QTest::addColumn<int>("section");
        QTest::addColumn<bool>("byTab");
        QTest::addColumn<QString>("said");
        QTest::newRow("Chats to Contacts, the same search") << 2 << 1 << false << "Контакты";
        QTest::newRow("Contacts to Chats by its tab") << 1 << 2 << true << "Чаты";
        QTest::newRow("Chats to Notes, the left pane") << 2 << 5 << false << "Заметки";
        QTest::newRow("Files to Settings, onto its menu's tab") << 4 << 6 << false << "Настройки";
    }
    void switchingSaysWhich()
    {
        QFETCH(int, from);
        QFETCH(int, section);
        QFETCH(bool, byTab);
        QFETCH(QString, said);
        key(Qt::Key_0 + from, Qt::ControlModifier);
        QTRY_COMPARE(controller()->current(), controller()->infos().at(from - 1)->id());
        key(Qt::Key_F, Qt::ControlModifier);
        QTRY_VERIFY(QApplication::focusWidget());
        // What the bar's own key said first is said apart.
        QTRY_VERIFY(!Announcer::gathering(m_workspace.get()));
        if (byTab)
            openByTab(from, section);
        else
            key(Qt::Key_0 + section, Qt::ControlModifier);
        QTRY_COMPARE(controller()->current(), controller()->infos().at(section - 1)->id());
        QCOMPARE(controller()->infos().at(section - 1)->title(), said);
        // With whatever else the switch had said (Notes: a vault that cannot open).
        QTRY_VERIFY2(Announcer::lastAnnouncement(m_workspace.get()).contains(said),
                     qPrintable(Announcer::lastAnnouncement(m_workspace.get())));
    }

    // Back in a section, the keyboard is where it was when the section was
    // left: on a QML page too, on the item that had it.
    void comingBack()
    {
        key(Qt::Key_2, Qt::ControlModifier);
        key(Qt::Key_F, Qt::ControlModifier);
        key(Qt::Key_5, Qt::ControlModifier);
        QTRY_COMPARE(focusedInterface()->text(QAccessible::Name), QStringLiteral("Записи"));
        key(Qt::Key_Backtab, Qt::ShiftModifier);
        QTRY_COMPARE(focusedInterface()->text(QAccessible::Name), QStringLiteral("Добавить запись"));

        key(Qt::Key_2, Qt::ControlModifier);
        QTRY_COMPARE(QApplication::focusWidget()->objectName(), QStringLiteral("search_line_edit"));
        key(Qt::Key_5, Qt::ControlModifier);
        QTRY_COMPARE(focusedInterface()->text(QAccessible::Name), QStringLiteral("Добавить запись"));
        QTRY_VERIFY(!s_focusEvents.isEmpty());
        QCOMPARE(s_focusEvents.last().name, QStringLiteral("Добавить запись"));
    }
};

QUORVEL_TEST_MAIN(TestSectionEntry)
#include "tst_sectionentry.moc"
