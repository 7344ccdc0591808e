#include "AccessibilityAudit.h"
#include "Announcer.h"
#include "ButtonEnterKey.h"
#include "ClickableLabel.h"
#include "ComboBoxAccessibility.h"
#include "FocusBackOnHide.h"
#include "FocusMark.h"
#include "FrameAccessibility.h"
#include "QWidgetClick.h"
#include "QZKLabel.h"
#include "StackAccessibility.h"
#include "TestRunner.h"
#include "TickableRows.h"
#include "ZKClickableFrame.h"
#include "ZKTextIconButton.h"
#include "ZkNumberEdit.h"

#include <QAbstractItemView>
#include <QAccessible>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSignalSpy>
#include <QStackedWidget>
#include <QVBoxLayout>
#include <QSplitter>
#include <QtTest>

#include <functional>
#include <memory>

namespace {

using ClickSignal = std::function<void(QWidget *, QObject *, std::function<void()>)>;

// One kit widget, made, shown and listened to (or not).
struct KitCase
{
    std::function<QWidget *(QWidget *parent)> make;
    ClickSignal listen;
};

KitCase kitCase(const QString &kind)
{
    if (kind == QLatin1String("ClickableLabel"))
        return {[](QWidget *parent) { return new ClickableLabel(QStringLiteral("Eye"), parent); },
                [](QWidget *widget, QObject *context, std::function<void()> slot) {
                    QObject::connect(static_cast<ClickableLabel *>(widget), &ClickableLabel::clicked, context,
                                     slot);
                }};
    if (kind == QLatin1String("QZKLabel"))
        return {[](QWidget *parent) { return new QZKLabel(QStringLiteral("Call"), parent); },
                [](QWidget *widget, QObject *context, std::function<void()> slot) {
                    QObject::connect(static_cast<QZKLabel *>(widget), &QZKLabel::clicked, context, slot);
                }};
    if (kind == QLatin1String("ZKClickableFrame"))
        return {[](QWidget *parent) {
                    auto *frame = new ZKClickableFrame(parent);
                    frame->setAccessibleName(QStringLiteral("Frame"));
                    frame->setMinimumSize(40, 20);
                    return frame;
                },
                [](QWidget *widget, QObject *context, std::function<void()> slot) {
                    QObject::connect(static_cast<ZKClickableFrame *>(widget), &ZKClickableFrame::clicked,
                                     context, slot);
                }};
    if (kind == QLatin1String("ZKTextIconButton"))
        return {[](QWidget *parent) {
                    return new ZKTextIconButton(QStringLiteral("Create"), QStringLiteral(":/nothing.png"),
                                                parent);
                },
                [](QWidget *widget, QObject *context, std::function<void()> slot) {
                    QObject::connect(static_cast<ZKTextIconButton *>(widget), &ZKTextIconButton::clicked,
                                     context, slot);
                }};
    return {[](QWidget *parent) {
                auto *block = new QWidgetClick(parent);
                block->setWindowFlags(Qt::Widget);
                block->setAccessibleName(QStringLiteral("Block"));
                block->setMinimumSize(40, 20);
                return block;
            },
            [](QWidget *widget, QObject *context, std::function<void()> slot) {
                QObject::connect(static_cast<QWidgetClick *>(widget), &QWidgetClick::clicked, context, slot);
            }};
}

} // namespace

namespace {
// What the announcer test hears: role and name of each object that came into view.
QList<QPair<QAccessible::Role, QString>> *g_shown = nullptr;
} // namespace

// Guards the kit's clickable widgets being buttons for the keyboard and the
// accessibility bus once a feature listens to their clicks, and staying
// what they were otherwise.
class TestKitAccessibility : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void clickableIsAButton_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("name");
        QTest::newRow("ClickableLabel") << QStringLiteral("ClickableLabel") << QStringLiteral("Eye");
        QTest::newRow("QZKLabel") << QStringLiteral("QZKLabel") << QStringLiteral("Call");
        QTest::newRow("ZKClickableFrame") << QStringLiteral("ZKClickableFrame") << QStringLiteral("Frame");
        QTest::newRow("ZKTextIconButton") << QStringLiteral("ZKTextIconButton") << QStringLiteral("Create");
        QTest::newRow("QWidgetClick") << QStringLiteral("QWidgetClick") << QStringLiteral("Block");
    }
    void clickableIsAButton()
    {
        QFETCH(QString, kind);
        QFETCH(QString, name);
        const KitCase made = kitCase(kind);
        QWidget window;
        auto *layout = new QVBoxLayout(&window);
        auto *before = new QLineEdit(&window);
        layout->addWidget(before);
        QWidget *widget = made.make(&window);
        layout->addWidget(widget);
        int clicks = 0;
        made.listen(widget, this, [&clicks] { ++clicks; });
        window.show();
        QVERIFY(QTest::qWaitForWindowActive(&window));

        QAccessibleInterface *iface = QAccessible::queryAccessibleInterface(widget);
        QVERIFY(iface);
        QCOMPARE(iface->role(), QAccessible::Button);
        QCOMPARE(iface->text(QAccessible::Name), name);
        QVERIFY(iface->actionInterface());
        QVERIFY(iface->actionInterface()->actionNames().contains(QAccessibleActionInterface::pressAction()));
        iface->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
        QCOMPARE(clicks, 1);

        // Tab reaches it, Space presses it; a mouse click does not take focus.
        QCOMPARE(widget->focusPolicy(), Qt::TabFocus);
        before->setFocus();
        QTest::keyClick(before, Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), widget);
        QTest::keyClick(widget, Qt::Key_Space);
        QCOMPARE(clicks, 2);
        QTest::keyClick(widget, Qt::Key_Return);
        QCOMPARE(clicks, 3);
    }

    void unlistenedStaysWhatItWas_data() { clickableIsAButton_data(); }
    void unlistenedStaysWhatItWas()
    {
        QFETCH(QString, kind);
        QWidget window;
        QWidget *widget = kitCase(kind).make(&window);
        QAccessibleInterface *iface = QAccessible::queryAccessibleInterface(widget);
        QVERIFY(iface->role() != QAccessible::Button);
        QCOMPARE(widget->focusPolicy(), Qt::NoFocus);
        QVERIFY(
            !iface->actionInterface()
            || !iface->actionInterface()->actionNames().contains(QAccessibleActionInterface::pressAction()));
    }

    // The eye on the sign-in pages shows the password while held: so does a held Space.
    void clickableLabelHeldKey()
    {
        QWidget window;
        auto *eye = new ClickableLabel(&window);
        QStringList log;
        connect(eye, &ClickableLabel::pressed, this, [&log] { log << QStringLiteral("pressed"); });
        connect(eye, &ClickableLabel::released, this, [&log] { log << QStringLiteral("released"); });
        window.show();
        QVERIFY(QTest::qWaitForWindowActive(&window));
        eye->setFocus(Qt::TabFocusReason);
        QTest::keyPress(eye, Qt::Key_Space);
        QCOMPARE(log, QStringList {QStringLiteral("pressed")});
        QTest::keyRelease(eye, Qt::Key_Space);
        QCOMPARE(log, (QStringList {QStringLiteral("pressed"), QStringLiteral("released")}));
    }

    // A pop-up of the kit closes on Escape.
    void widgetClickWindowClosesOnEscape()
    {
        auto *popup = new QWidgetClick;
        popup->setAttribute(Qt::WA_DeleteOnClose);
        QPointer<QWidgetClick> guard(popup);
        popup->show();
        QVERIFY(QTest::qWaitForWindowExposed(popup));
        QTest::keyClick(popup, Qt::Key_Escape);
        QTRY_VERIFY(!guard);
    }

    // The announcer draws nothing; what it says comes into view as a
    // notification named by the text (what Orca speaks), each utterance an
    // object of its own, and what is said at once is one utterance.
    void announcerSpeaksWithoutShowing()
    {
        QWidget window;
        window.resize(200, 100);
        window.setStyleSheet(QStringLiteral("QWidget { background: #3761ad; }"));
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        const QImage before = window.grab().toImage();
        // Events reach a handler only while accessibility is on.
        AccessibilityAudit::activate();
        QList<QPair<QAccessible::Role, QString>> shown;
        g_shown = &shown;
        const QAccessible::UpdateHandler previous
            = QAccessible::installUpdateHandler([](QAccessibleEvent *event) {
                  QAccessibleInterface *iface = event->accessibleInterface();
                  if (event->type() == QAccessible::ObjectShow && iface)
                      g_shown->append({iface->role(), iface->text(QAccessible::Name)});
              });
        const auto restore = qScopeGuard([previous] {
            QAccessible::installUpdateHandler(previous);
            g_shown = nullptr;
        });

        Announcer::announce(&window, QStringLiteral("Connection restored"));
        QCOMPARE(Announcer::lastAnnouncement(&window), QStringLiteral("Connection restored"));
        QTRY_COMPARE(shown.size(), 1);
        QCOMPARE(shown.first().first, QAccessible::Notification);
        QCOMPARE(shown.first().second, QStringLiteral("Connection restored"));
        QCOMPARE(window.grab().toImage(), before);

        Announcer::announce(&window, QStringLiteral("New message"));
        Announcer::announce(&window, QStringLiteral("Bob: hello."));
        Announcer::announce(&window, QStringLiteral("Settings saved"));
        QCOMPARE(Announcer::lastAnnouncement(&window),
                 QStringLiteral("New message. Bob: hello. Settings saved"));
        QTRY_COMPARE(shown.size(), 2);
        QCOMPARE(shown.last().second, QStringLiteral("New message. Bob: hello. Settings saved"));
        // The first utterance still says what it said.
        const QList<QWidget *> utterances = window.findChildren<QWidget *>(
            QStringLiteral("quorvelAnnouncement"), Qt::FindDirectChildrenOnly);
        QCOMPARE(utterances.size(), 2);
        QCOMPARE(QAccessible::queryAccessibleInterface(utterances.first())->text(QAccessible::Name),
                 QStringLiteral("Connection restored"));
        QCOMPARE(window.grab().toImage(), before);
        QTest::qWait(2 * Announcer::kGatherMs);
        QCOMPARE(shown.size(), 2);
    }

    // A stack of pages is a plain pane (Orca says a "layered pane" before
    // every control in it) that shows its current page.
    void stackIsAPlainPane()
    {
        StackAccessibility::install();
        QWidget window;
        auto *layout = new QVBoxLayout(&window);
        auto *stack = new QStackedWidget(&window);
        layout->addWidget(stack);
        auto *first = new QLineEdit(stack);
        first->setAccessibleName(QStringLiteral("First"));
        auto *second = new QLineEdit(stack);
        second->setAccessibleName(QStringLiteral("Second"));
        stack->addWidget(first);
        stack->addWidget(second);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QAccessibleInterface *iface = QAccessible::queryAccessibleInterface(stack);
        QCOMPARE(iface->role(), QAccessible::Pane);
        QVERIFY(iface->text(QAccessible::Name).isEmpty());
        QCOMPARE(iface->childCount(), 1);
        QCOMPARE(iface->child(0)->text(QAccessible::Name), QStringLiteral("First"));
        stack->setCurrentWidget(second);
        QCOMPARE(iface->child(0)->text(QAccessible::Name), QStringLiteral("Second"));
        QCOMPARE(iface->indexOfChild(iface->child(0)), 0);
        QCOMPARE(QAccessible::queryAccessibleInterface(second)->parent()->object(), stack);
    }

    // A frame inside a window is no window frame to a screen reader (Orca
    // takes the nearest one above the focused control for its window and
    // drops the focus, the window never being active); a frame that is a
    // window, and what Qt tells apart from a frame, keep their roles.
    void frameInsideAWindowIsAPane_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<int>("role");
        QTest::newRow("frame") << QStringLiteral("frame") << int(QAccessible::Pane);
        QTest::newRow("picker") << QStringLiteral("picker") << int(QAccessible::Pane);
        QTest::newRow("label") << QStringLiteral("label") << int(QAccessible::StaticText);
        QTest::newRow("framed window") << QStringLiteral("window") << int(QAccessible::Border);
    }
    void frameInsideAWindowIsAPane()
    {
        QFETCH(QString, kind);
        QFETCH(int, role);
        FrameAccessibility::install();
        QWidget window;
        auto *layout = new QVBoxLayout(&window);
        std::unique_ptr<QFrame> framedWindow;
        QFrame *frame = nullptr;
        if (kind == QLatin1String("frame"))
            frame = new QFrame(&window);
        else if (kind == QLatin1String("picker"))
            frame = new ZkNumberEdit(&window);
        else if (kind == QLatin1String("label"))
            frame = new QLabel(QStringLiteral("Text"), &window);
        else
            frame = (framedWindow = std::make_unique<QFrame>()).get();
        if (frame->parentWidget()) {
            layout->addWidget(frame);
            auto *field = new QLineEdit(frame);
            field->setAccessibleName(QStringLiteral("Field"));
        }
        window.show();
        frame->show();
        QVERIFY(QTest::qWaitForWindowExposed(frame->window()));
        QCOMPARE(int(QAccessible::queryAccessibleInterface(frame)->role()), role);
        if (frame->parentWidget())
            QVERIFY2(AccessibilityAudit::problems(&window).filter(QStringLiteral("window frame")).isEmpty(),
                     qPrintable(AccessibilityAudit::problems(&window).join(QLatin1Char('\n'))));
    }

    // The splitter between the list and the conversation: a split pane with
    // a separator between its panes (its handle was an "unknown" object).
    void splitterHandleIsASeparator()
    {
        FrameAccessibility::install();
        QSplitter splitter;
        splitter.addWidget(new QLabel(QStringLiteral("Left")));
        splitter.addWidget(new QLabel(QStringLiteral("Right")));
        splitter.show();
        QVERIFY(QTest::qWaitForWindowExposed(&splitter));
        QCOMPARE(QAccessible::queryAccessibleInterface(&splitter)->role(), QAccessible::Splitter);
        QCOMPARE(QAccessible::queryAccessibleInterface(splitter.handle(1))->role(), QAccessible::Separator);
    }

    // A combo box says what is chosen in it: Orca reads a box's choice from
    // its text (Qt's bridge has no selection interface), so without the text
    // reaching the server box said "combo box" and nothing of the server.
    void comboBoxTellsTheChoice()
    {
        ComboBoxAccessibility::install();
        QWidget window;
        auto *layout = new QVBoxLayout(&window);
        auto *box = new QComboBox(&window);
        box->addItems({QStringLiteral("one.example"), QStringLiteral("two.example:4433")});
        box->setCurrentIndex(1);
        layout->addWidget(box);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QAccessibleInterface *iface = QAccessible::queryAccessibleInterface(box);
        QCOMPARE(iface->role(), QAccessible::ComboBox);
        QAccessibleTextInterface *text = iface->textInterface();
        QVERIFY(text);
        QCOMPARE(text->text(0, text->characterCount()), QStringLiteral("two.example:4433"));
        QCOMPARE(text->text(0, -1), QStringLiteral("two.example:4433"));
        QCOMPARE(iface->text(QAccessible::Name), QStringLiteral("two.example:4433"));
        box->setCurrentIndex(0);
        QCOMPARE(text->text(0, text->characterCount()), QStringLiteral("one.example"));
        QCOMPARE(iface->text(QAccessible::Value), QStringLiteral("one.example"));
        // What Qt's own interface offers stays: the list as its one child, the
        // list's rows named by the items, the pop-up on its action.
        QCOMPARE(iface->childCount(), 1);
        QCOMPARE(iface->child(0)->object(), box->view());
        QCOMPARE(iface->indexOfChild(iface->child(0)), 0);
        QCOMPARE(iface->child(0)->parent()->object(), box);
        QVERIFY(iface->actionInterface()->actionNames().contains(QAccessibleActionInterface::pressAction()));
        iface->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
        QTRY_VERIFY_WITH_TIMEOUT(box->view()->isVisible(), 5000);
        box->hidePopup();
        // An editable box's text is its line edit's own.
        box->setEditable(true);
        QCOMPARE(iface->childCount(), 2);
        QVERIFY(!iface->textInterface());
        QCOMPARE(iface->child(1)->object(), box->lineEdit());
    }

    // The rows of a list that ticks its rows are check boxes: a screen
    // reader says "not checked" of a row not ticked only for a check box
    // (Qt's bridge carries no "checkable" state for a list row).
    void tickableRowsAreCheckBoxes()
    {
        AccessibilityAudit::activate();
        QWidget window;
        auto *layout = new QVBoxLayout(&window);
        auto *list = new QListWidget(&window);
        QList<QListWidgetItem *> toggled;
        TickableRows::mark(list, [&toggled](QListWidgetItem *item) {
            toggled << item;
            item->setCheckState(item->checkState() == Qt::Checked ? Qt::Unchecked : Qt::Checked);
        });
        const auto fill = [list](const QStringList &names) {
            list->clear();
            for (const QString &name : names) {
                auto *item = new QListWidgetItem(list);
                item->setData(Qt::AccessibleTextRole, name);
                item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsUserCheckable);
                item->setCheckState(Qt::Unchecked);
            }
        };
        fill({QStringLiteral("Карина"), QStringLiteral("Дмитрий")});
        list->item(1)->setCheckState(Qt::Checked);
        layout->addWidget(list);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        list->setFocus();
        list->setCurrentRow(0);
        QTRY_VERIFY(list->hasFocus());

        QAccessibleInterface *iface = QAccessible::queryAccessibleInterface(list);
        QCOMPARE(iface->role(), QAccessible::List);
        QCOMPARE(iface->childCount(), 2);
        QAccessibleInterface *first = iface->child(0);
        QAccessibleInterface *second = iface->child(1);
        QCOMPARE(first->role(), QAccessible::CheckBox);
        QCOMPARE(first->text(QAccessible::Name), QStringLiteral("Карина"));
        QVERIFY(first->state().checkable && !first->state().checked && first->state().focused);
        QVERIFY(second->state().checked && !second->state().focused);
        QCOMPARE(iface->child(0), first);
        QCOMPARE(iface->indexOfChild(second), 1);
        QCOMPARE(second->parent(), iface);
        QCOMPARE(iface->focusChild(), first);
        QVERIFY(list->viewport()->rect().contains(list->viewport()->mapFromGlobal(first->rect().center())));
        QCOMPARE(iface->childAt(first->rect().center().x(), first->rect().center().y()), first);
        // Its toggle action does what a click does.
        QCOMPARE(first->actionInterface()->actionNames(),
                 QStringList {QAccessibleActionInterface::toggleAction()});
        first->actionInterface()->doAction(QAccessibleActionInterface::toggleAction());
        QCOMPARE(toggled, QList<QListWidgetItem *> {list->item(0)});
        QVERIFY(first->state().checked);

        // Rows rebuilt (a new search): the old ones are gone, the new ones
        // named by their own items.
        const QAccessible::Id old = QAccessible::uniqueId(first);
        fill({QStringLiteral("Борис")});
        QCOMPARE(iface->childCount(), 1);
        QCOMPARE(iface->child(0)->text(QAccessible::Name), QStringLiteral("Борис"));
        QVERIFY(!QAccessible::accessibleInterface(old));
        QVERIFY(!iface->child(1));
    }

    // A button that hides itself once pressed gives the keyboard back to
    // the control it came from (Qt gives it to the next one); when that one
    // is gone from view, Qt's choice stands.
    void hiddenButtonGivesFocusBack_data()
    {
        QTest::addColumn<bool>("cameFromShown");
        QTest::newRow("back where it came from") << true;
        QTest::newRow("that one hidden meanwhile") << false;
    }
    void hiddenButtonGivesFocusBack()
    {
        QFETCH(bool, cameFromShown);
        QWidget window;
        auto *layout = new QVBoxLayout(&window);
        auto *field = new QLineEdit(&window);
        auto *save = new QPushButton(QStringLiteral("Save"), &window);
        auto *next = new QLineEdit(&window);
        layout->addWidget(field);
        layout->addWidget(save);
        layout->addWidget(next);
        FocusBackOnHide::watch(save);
        connect(save, &QPushButton::clicked, save, &QWidget::hide);
        window.show();
        QVERIFY(QTest::qWaitForWindowActive(&window));
        field->setFocus(Qt::TabFocusReason);
        QTRY_VERIFY(field->hasFocus());
        QTest::keyClick(field, Qt::Key_Tab);
        QTRY_VERIFY(save->hasFocus());
        if (!cameFromShown)
            field->hide();
        QTest::keyClick(save, Qt::Key_Space);
        QVERIFY(!save->isVisible());
        QCOMPARE(QApplication::focusWidget(), cameFromShown ? static_cast<QWidget *>(field) : next);
    }

    // Guards against focus that cannot be seen, and against a mark that shows
    // where nothing has keyboard focus.
    void focusMarkOnlyForKeyboardFocus()
    {
        FocusMark::install();
        QWidget window;
        auto *layout = new QVBoxLayout(&window);
        auto *first = new QLineEdit(&window);
        auto *second = new QLineEdit(&window);
        layout->addWidget(first);
        layout->addWidget(second);
        window.resize(300, 120);
        window.show();
        QVERIFY(QTest::qWaitForWindowActive(&window));
        first->setFocus(Qt::OtherFocusReason);
        QCoreApplication::processEvents();
        QVERIFY(!FocusMark::instance()->isShown());

        QTest::keyClick(first, Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), second);
        QCoreApplication::processEvents();
        QVERIFY(FocusMark::instance()->isShown());
        QVERIFY(FocusMark::instance()->markedRect().contains(second->geometry()));
        // The ring is drawn in the mark's colour around the field.
        const QImage marked = window.grab().toImage();
        const QRect area = FocusMark::instance()->markedRect();
        int ringPixels = 0;
        for (int y = area.top(); y <= area.bottom(); ++y) {
            for (int x = area.left(); x <= area.right(); ++x)
                ringPixels += marked.pixelColor(x, y) == FocusMark::colour() ? 1 : 0;
        }
        QVERIFY2(ringPixels > area.width(), qPrintable(QString::number(ringPixels)));

        // A mouse press ends keyboard mode: no mark.
        QTest::mouseClick(first, Qt::LeftButton);
        QCoreApplication::processEvents();
        QVERIFY(!FocusMark::instance()->isShown());
    }

    // Regression: Enter on a focused push button outside a dialog box did
    // nothing (the group chat page's Create was pressed by Space only),
    // though the keys table says Enter presses buttons.
    void enterPressesTheFocusedButton_data()
    {
        QTest::addColumn<int>("key");
        QTest::addColumn<bool>("enabled");
        QTest::addColumn<bool>("keptByFilter");
        QTest::addColumn<int>("clicks");
        QTest::newRow("Return") << int(Qt::Key_Return) << true << false << 1;
        QTest::newRow("Enter of the keypad") << int(Qt::Key_Enter) << true << false << 1;
        QTest::newRow("a disabled button") << int(Qt::Key_Return) << false << false << 0;
        QTest::newRow("a button whose filter asks first") << int(Qt::Key_Return) << true << true << 0;
    }
    void enterPressesTheFocusedButton()
    {
        QFETCH(int, key);
        QFETCH(bool, enabled);
        QFETCH(bool, keptByFilter);
        QFETCH(int, clicks);
        ButtonEnterKey::install();
        QWidget window;
        auto *layout = new QVBoxLayout(&window);
        auto *field = new QLineEdit(&window);
        auto *button = new QPushButton(QStringLiteral("Create"), &window);
        layout->addWidget(field);
        layout->addWidget(button);
        struct Kept : QObject
        {
            int seen = 0;
            bool eventFilter(QObject *, QEvent *event) override
            {
                if (event->type() != QEvent::KeyPress)
                    return false;
                ++seen;
                return true;
            }
        } kept;
        if (keptByFilter)
            button->installEventFilter(&kept);
        window.show();
        QVERIFY(QTest::qWaitForWindowActive(&window));
        button->setFocus(Qt::TabFocusReason);
        button->setEnabled(enabled);
        QSignalSpy clicked(button, &QPushButton::clicked);

        QTest::keyClick(enabled ? static_cast<QWidget *>(button) : &window, Qt::Key(key),
                        key == Qt::Key_Enter ? Qt::KeypadModifier : Qt::NoModifier);
        QCOMPARE(clicked.count(), clicks);
        QCOMPARE(kept.seen, keptByFilter ? 1 : 0);
        // Enter in a field presses nothing.
        field->setFocus();
        QTest::keyClick(field, Qt::Key_Return);
        QCOMPARE(clicked.count(), clicks);
    }
};

QUORVEL_TEST_MAIN(TestKitAccessibility)
#include "tst_kitaccessibility.moc"
