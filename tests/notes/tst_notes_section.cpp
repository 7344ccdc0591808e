// The notes section as the workspace shows it, on the demo vault of our
// server: the list page and the record page driven with the mouse.

#include "AppModule.h"
#include "DemoOrganisation.h"
#include "DemoVault.h"
#include "Director.h"
#include "EntityWidget.h"
#include "Folder.h"
#include "NoteListWidget.h"
#include "NoteSection.h"
#include "NotesRig.h"
#include "NotesSectionRig.h"
#include "TestRunner.h"

#include <QHBoxLayout>
#include <QQuickItem>
#include <QQuickStyle>
#include <QtTest>

using namespace logic::note;
using namespace TestSupport;

namespace {

QQuickItem *pageItem(QQuickWidget *widget, const char *name)
{
    return widget->rootObject() ? widget->rootObject()->findChild<QQuickItem *>(QString::fromLatin1(name))
                                : nullptr;
}

QPoint centreOf(QQuickItem *item)
{
    return item->mapToScene(QPointF(item->width() / 2, item->height() / 2)).toPoint();
}

// A double click as the platform delivers it: a click, then a press that is
// also a double click, then the release.
void doubleClick(QWidget *widget, const QPoint &at)
{
    QTest::mouseClick(widget, Qt::LeftButton, Qt::NoModifier, at);
    QTest::mousePress(widget, Qt::LeftButton, Qt::NoModifier, at);
    QTest::mouseDClick(widget, Qt::LeftButton, Qt::NoModifier, at);
    QTest::mouseRelease(widget, Qt::LeftButton, Qt::NoModifier, at);
}

// The list page's row of a name, once it is laid out.
QQuickItem *rowNamed(QQuickItem *list, const QString &name)
{
    const auto *content = list->property("contentItem").value<QQuickItem *>();
    for (QQuickItem *row : content->childItems()) {
        if (row->isVisible() && row->property("text").toString() == name)
            return row;
    }
    return nullptr;
}

} // namespace

class TestNotesSection : public QObject
{
    Q_OBJECT

private:
    NotesSectionRig m_rig;

    Director *director() { return m_rig.section->director(); }
    NoteListWidget *list() { return m_rig.section->listWidget(); }
    EntityWidget *page() { return m_rig.section->entityWidget(); }
    QStringList rows() const { return m_rig.rows(); }

    void save(const QString &name)
    {
        const QString folder = qEnvironmentVariable("QUORVEL_SCREENSHOT_DIR");
        if (folder.isEmpty())
            return;
        QTest::qWait(300);
        m_rig.window->grab().save(QDir(folder).filePath(name + QStringLiteral(".png")));
    }

    // Opens a record of the folder on show with a click on its row.
    void openRecord(const QString &name)
    {
        QQuickItem *nodes = pageItem(list(), "nodeList");
        QTRY_VERIFY(rowNamed(nodes, name));
        QTest::mouseClick(list(), Qt::LeftButton, Qt::NoModifier, centreOf(rowNamed(nodes, name)));
        QTRY_VERIFY(page()->rootObject());
    }

private Q_SLOTS:
    void initTestCase()
    {
        QQuickStyle::setStyle(QStringLiteral("Material"));
        Quorvel::AppModule::registerQmlTypes();
    }

    void init() { m_rig.start(); }
    void cleanup() { m_rig.stop(); }

    // Regression: with a record open, a double click on ".." went up with its
    // first click, and its second click opened the folder that had moved
    // under the pointer, the one just left.
    void doubleClickOnUpGoesUp()
    {
        auto *work = qobject_cast<Folder *>(director()->storage().root()->value(0));
        QVERIFY(work);
        QQuickItem *nodes = pageItem(list(), "nodeList");
        QTRY_VERIFY(rowNamed(nodes, QStringLiteral("Работа")));
        doubleClick(list(), centreOf(rowNamed(nodes, QStringLiteral("Работа"))));
        QTRY_COMPARE(director()->nodeModel()->folder(), work);
        QTRY_COMPARE(rows(), (QStringList {"Почта", "Бухгалтерия"}));
        openRecord(QStringLiteral("Почта"));
        save(QStringLiteral("notes-record-open"));

        auto *up = nodes->property("headerItem").value<QQuickItem *>();
        QVERIFY(up);
        QTRY_COMPARE(up->height(), 64.0);
        doubleClick(list(), centreOf(up));
        QTRY_COMPARE(director()->nodeModel()->folder(), director()->storage().root());
        QTRY_COMPARE(rows(), (QStringList {"Работа", "Список дел"}));
        // The second click must not open the folder that moved under it.
        QTest::qWait(200);
        QCOMPARE(director()->nodeModel()->folder(), director()->storage().root());
        QCOMPARE(rows(), (QStringList {"Работа", "Список дел"}));
        QVERIFY(!page()->rootObject());
        save(QStringLiteral("notes-after-up"));
    }

    // Regression: "Отменить" and "Изменить" stayed on the page after the save
    // had succeeded, as if something were still unsaved.
    void savedPageHasNothingToSave_data()
    {
        QTest::addColumn<bool>("isNew");
        QTest::addColumn<bool>("refused");
        QTest::newRow("a new memo created") << true << false;
        QTest::newRow("a stored memo changed") << false << false;
        QTest::newRow("a change refused") << false << true;
    }
    void savedPageHasNothingToSave()
    {
        QFETCH(bool, isNew);
        QFETCH(bool, refused);
        if (isNew) {
            emit list()->addMemo();
            QTRY_VERIFY(page()->rootObject());
        } else {
            openRecord(QStringLiteral("Список дел"));
        }
        QQuickItem *accept = pageItem(page(), "acceptButton");
        QQuickItem *cancel = pageItem(page(), "cancelButton");
        QVERIFY(accept && cancel);
        QVERIFY(!accept->isVisible() && !cancel->isVisible());
        QQuickItem *name = pageItem(page(), "nameField");
        QMetaObject::invokeMethod(name, "forceActiveFocus");
        QTest::keyClicks(page(), QStringLiteral("Shopping"));
        QTRY_VERIFY(accept->isVisible() && cancel->isVisible());
        if (refused) {
            m_rig.server->script(
                "changeNode",
                CommandScript::replyWith(
                    {{"status", "error"}, {"error_code", "10003"}, {"error", "Invalid note value"}}, 1));
        }
        QSignalSpy ok(director(), &Director::okMessage);
        QSignalSpy errors(director(), &Director::errorMessage);
        QSignalSpy failed(director(), &Director::writeFailed);
        QTest::mouseClick(page(), Qt::LeftButton, Qt::NoModifier, centreOf(accept));
        QTRY_COMPARE_WITH_TIMEOUT(ok.count() + errors.count() + failed.count(), 1, QuorvelTest::kEventWait);
        QTest::qWait(100);
        save(QStringLiteral("notes-saved-") + QString::fromLatin1(QTest::currentDataTag()).replace(' ', '-'));
        if (refused) {
            // A refused save is undone, said in words, and the records are read again.
            QCOMPARE(failed.count(), 1);
            QVERIFY(!failed.first().first().toString().contains(QStringLiteral("10003")));
            QCOMPARE(ok.count(), 0);
            return;
        }
        QVERIFY(!accept->isVisible());
        QVERIFY(!cancel->isVisible());
        QCOMPARE(accept->property("text").toString(), QStringLiteral("Изменить"));
        QCOMPARE(pageItem(page(), "pageTitle")->property("text").toString(),
                 isNew ? QStringLiteral("Shopping") : QStringLiteral("ShoppingСписок дел"));

        // The next edit has something to save again.
        QMetaObject::invokeMethod(name, "forceActiveFocus");
        QTest::keyClicks(page(), QStringLiteral("!"));
        QTRY_VERIFY(accept->isVisible() && cancel->isVisible());
    }
};

QUORVEL_TEST_MAIN(TestNotesSection)
#include "tst_notes_section.moc"
