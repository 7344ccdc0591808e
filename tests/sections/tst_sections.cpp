#include "AppSection.h"
#include "AppSectionController.h"
#include "ContactList.h"
#include "ObjectList.h"
#include "SharedQmlEngine.h"
#include "TestRunner.h"
#include "WSClient.h"

#include <QAbstractItemModelTester>
#include <QHBoxLayout>
#include <QPointer>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QStackedLayout>
#include <QWidget>
#include <QtTest>

#include <functional>
#include <memory>

namespace {

// A section that records its hooks in a shared log as "<name>:<hook>".
class LoggedSection : public AppSection
{
public:
    LoggedSection(const QString &name, QStringList *log, const QString &title = QString(),
                  const QString &tooltip = QString(), Widgets widgets = Widgets::BuiltWithSection)
        : AppSection(widgets)
        , m_name(name)
        , m_log(log)
        , m_title(title)
        , m_tooltip(tooltip)
    {
        // The other two modes leave both panes null until the section is asked to build. inParts
        // is still false here, so both panes are made at once.
        if (widgets == Widgets::BuiltWithSection)
            makeWidgets();
    }

    ~LoggedSection() override
    {
        // A pane placed in a layout belongs to its parent widget, and is deleted with it. What is
        // left to delete here is a pane that was never placed; one already destroyed reads as null
        // through its QPointer.
        for (QWidget *pane : {m_left.data(), m_right.data()}) {
            if (pane && !pane->parent())
                delete pane;
        }
    }

    QWidget *left() const { return m_left; }
    QWidget *right() const { return m_right; }
    // Run from inside the activation hook, which lets a test act while the controller is in the
    // middle of a switch.
    std::function<void()> whileActivating;
    QList<QUrl> pages;
    // Built ahead in two parts, the left widget then the right one.
    bool inParts = false;

    // Empty unless a test sets it, so by default a section has no pages to be read ahead.
    QList<QUrl> pagesAhead() const override { return pages; }

protected:
    void onLoaded(IAppSectionHandler::Data *data) const override
    {
        data->leftWidget = m_left;
        data->rightWidget = m_right;
        // Title and tooltip are set in one place, so the entry reads the same whether the section
        // was loaded or just described before its widgets exist.
        onDescribe(data->info);
    }
    void onDescribe(AppSectionInfo *info) const override
    {
        info->setTitle(m_title);
        info->setTooltip(m_tooltip);
    }
    // Finishes the build, whatever state it is in: it adds the panes still missing and keeps those
    // made ahead. The log line is written even when both exist already.
    void onBuildWidgets() override
    {
        *m_log << m_name + QStringLiteral(":built");
        makeWidgets();
    }
    // Makes one part and returns true, or returns false when there is nothing to do. In parts, the
    // first call makes the left pane, the second the right one, and the third returns false. A
    // section not in parts returns false at once and is built whole by onBuildWidgets.
    bool onBuildAheadStep() override
    {
        if (!inParts || (m_left && m_right))
            return false;
        *m_log << m_name + QStringLiteral(":part");
        makeWidgets();
        return true;
    }
    void onActivated() override
    {
        *m_log << m_name + QStringLiteral(":activated");
        // The log line comes first, so whatever the callback causes is logged after the activation
        // itself.
        if (whileActivating)
            whileActivating();
    }
    void onDeactivated() override { *m_log << m_name + QStringLiteral(":deactivated"); }
    void onReseted() override { *m_log << m_name + QStringLiteral(":reset"); }

private:
    // Makes what is missing: in parts, one widget per call.
    void makeWidgets()
    {
        if (!m_left) {
            m_left = new QWidget;
            m_left->setObjectName(m_name + QStringLiteral("Left"));
            // Stops after the left pane while building ahead. During onBuildWidgets it must go on
            // to the right one, which relies on widgetsBuilt() already being true when that hook
            // runs.
            if (inParts && !widgetsBuilt())
                return;
        }
        if (!m_right) {
            m_right = new QWidget;
            m_right->setObjectName(m_name + QStringLiteral("Right"));
        }
    }

    QString m_name;
    // Not owned. The log has to outlive the section, since hooks write to it without a check.
    QStringList *m_log;
    QString m_title;
    QString m_tooltip;
    // The panes can be destroyed with the host while the section still refers to them; the
    // pointers then read as null.
    QPointer<QWidget> m_left;
    QPointer<QWidget> m_right;
};

} // namespace

class TestSections : public QObject
{
    Q_OBJECT

private:
    QStringList m_log;
    std::unique_ptr<ContactList> m_store;
    std::unique_ptr<WSClient> m_link;
    std::unique_ptr<QWidget> m_host;
    // Owned by the host widget, so it dangles once the host is reset; cleanup() sets it to null
    // after that.
    AppSectionController *m_controller = nullptr;
    // In the order of appending, so index 0 is section a. Sections that a test appends by itself
    // are not listed here.
    QList<LoggedSection *> m_sections;

    // A controller whose layouts sit in a host widget, as in the workspace,
    // holding the sections a, b and c.
    void buildController(int sectionCount = 3)
    {
        m_host = std::make_unique<QWidget>();
        auto *layout = new QHBoxLayout(m_host.get());
        m_controller = new AppSectionController(m_host.get(), m_link.get());
        // The layouts join the host before any section is appended, so the panes added later
        // become children of the host.
        layout->addLayout(m_controller->leftLayout());
        layout->addLayout(m_controller->rightLayout());
        for (int i = 0; i < sectionCount; ++i) {
            // Counts up from the letter a, so three sections are logged as a, b and c.
            auto *section = new LoggedSection(QString(QChar('a' + i)), &m_log);
            m_sections << section;
            m_controller->append(section);
        }
    }

private Q_SLOTS:
    void init()
    {
        // Construction and appending write nothing to the log, so a test that starts with
        // buildController() still has an empty one afterwards.
        m_log.clear();
        m_sections.clear();
        m_store = std::make_unique<ContactList>();
        m_link = std::make_unique<WSClient>(nullptr, nullptr, nullptr, m_store.get());
        m_link->setFrameSink([](const QString &) {});
    }

    void cleanup()
    {
        // The controller goes first, with its host, because it was given the link; the link in
        // turn was given the store.
        m_host.reset();
        m_controller = nullptr;
        m_link.reset();
        m_store.reset();
    }

    void idsFollowConstructionAcrossControllers()
    {
        // Tells the next id without using it up: if it is 4, sections a, b and c get 4, 5 and 6,
        // and the later section n gets 7.
        const int first = AppSection::nextId();
        buildController();
        QCOMPARE(m_sections.at(0)->id(), QVariant(first));
        QCOMPARE(m_sections.at(2)->id(), QVariant(first + 2));
        // Variants holding different number types can compare equal, so the type is checked apart
        // from the value.
        QCOMPARE(m_sections.at(2)->id().userType(), int(QMetaType::Int));
        m_host.reset();
        // A later controller's sections continue the numbering.
        LoggedSection next(QStringLiteral("n"), &m_log);
        QCOMPARE(next.id(), QVariant(first + 3));
    }

    void loadFillsTheTooltip_data()
    {
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("tooltip");
        QTest::addColumn<QString>("expected");
        QTest::addColumn<int>("tooltipSignals");
        // Setting the empty tooltip changes nothing; filling in the title afterwards is the one
        // change signalled.
        QTest::newRow("title only takes the title")
            << QStringLiteral("Файлы") << QString() << QStringLiteral("Файлы") << 1;
        // One signal means that the title is not put in first and then replaced by the section's
        // own tooltip.
        QTest::newRow("own tooltip is kept")
            << QStringLiteral("Файлы") << QStringLiteral("tip") << QStringLiteral("tip") << 1;
        QTest::newRow("neither changes nothing") << QString() << QString() << QString() << 0;
    }

    void loadFillsTheTooltip()
    {
        QFETCH(QString, title);
        QFETCH(QString, tooltip);
        QFETCH(QString, expected);
        QFETCH(int, tooltipSignals);
        LoggedSection section(QStringLiteral("s"), &m_log, title, tooltip);
        // Connected before load(), which is what sets the tooltip; the constructor leaves the
        // entry alone.
        QSignalSpy changed(section.info(), &AppSectionInfo::tooltipChanged);
        const IAppSectionHandler::Data data = section.load();
        QCOMPARE(data.info, section.info());
        QCOMPARE(data.leftWidget, section.left());
        QCOMPARE(section.info()->tooltip(), expected);
        QCOMPARE(changed.count(), tooltipSignals);
    }

    void infoSignalsOnlyChanges()
    {
        AppSectionInfo info(QVariant(7));
        QSignalSpy text(&info, &AppSectionInfo::indicatorTextChanged);
        QSignalSpy visible(&info, &AppSectionInfo::visibleChanged);
        info.setIndicatorText(QStringLiteral("3"));
        info.setIndicatorText(QStringLiteral("3"));
        // An entry starts out visible, so this call changes nothing and the one signal comes from
        // the next call.
        info.setVisible(true);
        info.setVisible(false);
        QCOMPARE(text.count(), 1);
        QCOMPARE(visible.count(), 1);
        QCOMPARE(info.indicatorText(), QStringLiteral("3"));
    }

    void setActiveTwiceActivatesOnce()
    {
        LoggedSection section(QStringLiteral("s"), &m_log);
        section.setActive(true);
        // The repeated call is ignored, so activations and deactivations stay in pairs at this
        // level. Choosing the current section again through the controller behaves differently, as
        // a later test shows.
        section.setActive(true);
        section.setActive(false);
        QCOMPARE(m_log, QStringList({"s:activated", "s:deactivated"}));
    }

    void appendStacksWidgetsInOrder()
    {
        buildController();
        QCOMPARE(m_controller->leftLayout()->count(), 3);
        QCOMPARE(m_controller->rightLayout()->widget(1), m_sections.at(1)->right());
        // No section is current until one is chosen; the first widgets show.
        QVERIFY(!m_controller->current().isValid());
        // A stacked layout makes the first widget it receives current by itself, so a pane shows
        // although no section has been activated.
        QCOMPARE(m_controller->leftLayout()->currentWidget(), m_sections.at(0)->left());
        QCOMPARE(m_controller->visibleCount(), 3);
        QCOMPARE(m_controller->infos().count(), 3);
        QVERIFY(m_log.isEmpty());
    }

    void setCurrentSwitchesSections()
    {
        buildController();
        m_controller->setCurrent(m_sections.at(0)->id());
        // Drops the activation of section a, so the log below holds the switch alone.
        m_log.clear();
        QSignalSpy current(m_controller, &AppSectionController::currentChanged);
        QSignalSpy widgets(m_controller, &AppSectionController::widgetActivated);

        m_controller->setCurrent(m_sections.at(2)->id());

        // The old section is told to leave before the new one is told to enter, so the two are not
        // active together.
        QCOMPARE(m_log, QStringList({"a:deactivated", "c:activated"}));
        QCOMPARE(current.count(), 1);
        QCOMPARE(m_controller->current(), m_sections.at(2)->id());
        QCOMPARE(m_controller->leftLayout()->currentWidget(), m_sections.at(2)->left());
        QCOMPARE(m_controller->rightLayout()->currentWidget(), m_sections.at(2)->right());
        // One report for each pane, the left one first.
        QCOMPARE(widgets.count(), 2);
        QCOMPARE(widgets.at(0).at(0).value<QWidget *>(), m_sections.at(2)->left());
        QCOMPARE(widgets.at(1).at(0).value<QWidget *>(), m_sections.at(2)->right());
        QVERIFY(m_sections.at(2)->info()->active());
        QVERIFY(!m_sections.at(0)->info()->active());
    }

    // A section built on first use has its whole entry once appended; its
    // widgets are built when it first becomes current, and take its place.
    void sectionBuiltOnFirstUseTakesItsPlaceWhenFirstCurrent()
    {
        buildController(1);
        auto *later = new LoggedSection(QStringLiteral("l"), &m_log, QStringLiteral("Заметки"), QString(),
                                        AppSection::Widgets::BuiltOnFirstUse);
        auto *last = new LoggedSection(QStringLiteral("c"), &m_log);
        m_controller->append(later);
        m_controller->append(last);
        QCOMPARE(later->info()->title(), QStringLiteral("Заметки"));
        QCOMPARE(later->info()->tooltip(), QStringLiteral("Заметки"));
        QCOMPARE(m_controller->visibleCount(), 3);
        // The unbuilt section already holds a place in each layout, so the section after it gets
        // index 2 and need not move later.
        QCOMPARE(m_controller->leftLayout()->count(), 3);
        QCOMPARE(m_controller->rightLayout()->widget(2), last->right());
        // Visits to both neighbours must leave the section between them unbuilt.
        m_controller->setCurrent(last->id());
        m_controller->setCurrent(m_sections.at(0)->id());
        QVERIFY(!m_log.contains(QStringLiteral("l:built")));
        QVERIFY(!later->widgetsBuilt());
        QVERIFY(!later->left());

        m_log.clear();
        QSignalSpy widgets(m_controller, &AppSectionController::widgetActivated);
        m_controller->setCurrent(later->id());
        // The build comes before the old section is deactivated, so by the time the activation
        // hook runs the new panes exist.
        QCOMPARE(m_log, QStringList({"l:built", "a:deactivated", "l:activated"}));
        QVERIFY(later->left() && later->right());
        QCOMPARE(m_controller->leftLayout()->count(), 3);
        // The panes take over the place held for them: index 1 again, with the count still at 3.
        QCOMPARE(m_controller->leftLayout()->indexOf(later->left()), 1);
        QCOMPARE(m_controller->rightLayout()->indexOf(later->right()), 1);
        QCOMPARE(m_controller->leftLayout()->currentWidget(), later->left());
        QCOMPARE(m_controller->rightLayout()->currentWidget(), later->right());
        // The host is not shown in this test, so isVisible() would be false; this asks whether the
        // pane would show if the host did.
        QVERIFY(later->left()->isVisibleTo(m_host.get()));
        QCOMPARE(widgets.at(0).at(0).value<QWidget *>(), later->left());
        QCOMPARE(widgets.at(1).at(0).value<QWidget *>(), later->right());
        // The neighbours keep their places.
        QCOMPARE(m_controller->leftLayout()->widget(0), m_sections.at(0)->left());
        QCOMPARE(m_controller->leftLayout()->widget(2), last->left());

        // Later visits build nothing more.
        QPointer<QWidget> left = later->left();
        m_controller->setCurrent(last->id());
        m_controller->setCurrent(later->id());
        QCOMPARE(m_log.count(QStringLiteral("l:built")), 1);
        QCOMPARE(m_controller->leftLayout()->currentWidget(), left.data());
    }

    // Whoever needs the widgets first builds them: the section's own
    // activation, or load(); the controller then places those same widgets.
    void sectionBuiltBeforeItsFirstVisitIsPlacedOnIt()
    {
        buildController(1);
        auto *later = new LoggedSection(QStringLiteral("l"), &m_log, QString(), QString(),
                                        AppSection::Widgets::BuiltOnFirstUse);
        m_controller->append(later);
        // Loading needs the panes, so it builds them although the section has not been current
        // yet.
        const IAppSectionHandler::Data data = later->load();
        QVERIFY(data.leftWidget && data.rightWidget);
        // Built but not placed: the panes get a parent when the controller puts them into its
        // layouts on the first visit.
        QVERIFY(!data.leftWidget->parent());
        m_controller->setCurrent(later->id());
        QCOMPARE(m_log.count(QStringLiteral("l:built")), 1);
        QCOMPARE(m_controller->leftLayout()->currentWidget(), data.leftWidget);
        QCOMPARE(m_controller->rightLayout()->currentWidget(), data.rightWidget);
        // One place for section a and one for this section; the panes built early replace the held
        // place and do not add another.
        QCOMPARE(m_controller->leftLayout()->count(), 2);
    }

    // Built ahead in idle time: the sections not on show that build on first
    // use take their places one per turn, hidden, without being activated;
    // their first visit shows what was built. One built on its first visit
    // only waits for it.
    void sectionsAreBuiltAheadOfTheirFirstVisit()
    {
        buildController(1);
        auto *first = new LoggedSection(QStringLiteral("f"), &m_log, QString(), QString(),
                                        AppSection::Widgets::BuiltOnFirstUse);
        auto *second = new LoggedSection(QStringLiteral("s"), &m_log, QString(), QString(),
                                         AppSection::Widgets::BuiltOnFirstUse);
        auto *visited = new LoggedSection(QStringLiteral("v"), &m_log, QString(), QString(),
                                          AppSection::Widgets::BuiltOnFirstVisit);
        m_controller->append(first);
        m_controller->append(visited);
        // Appended last, after the section that waits for its visit, so the layouts hold a, f, v
        // and s at 0 to 3.
        m_controller->append(second);
        // Shown so that the isVisible() checks below tell hidden panes from panes in a hidden
        // window.
        m_host->show();
        m_controller->setCurrent(m_sections.at(0)->id());
        m_log.clear();
        m_controller->buildAhead(0);
        // Even with no delay nothing is built inside the call itself; the work starts once the
        // event loop runs.
        QCOMPARE(m_log, QStringList());
        QTRY_COMPARE(m_log, QStringList({"f:built", "s:built"}));
        // Gives a wrong build of section v, or a second build of the others, time to show up in
        // the log.
        QTest::qWait(400);
        QCOMPARE(m_log, QStringList({"f:built", "s:built"}));
        QVERIFY(!visited->widgetsBuilt());
        QCOMPARE(m_controller->leftLayout()->indexOf(first->left()), 1);
        // Section v is still unbuilt but holds place 2, so s lands at 3.
        QCOMPARE(m_controller->rightLayout()->indexOf(second->right()), 3);
        QCOMPARE(m_controller->leftLayout()->count(), 4);
        QCOMPARE(m_controller->leftLayout()->currentWidget(), m_sections.at(0)->left());
        QVERIFY(!first->left()->isVisible());

        m_log.clear();
        // Kept to prove that the visit shows this very widget and not a new one.
        QPointer<QWidget> built = second->left();
        m_controller->setCurrent(second->id());
        // The log has no build entry this time, so the visit costs just the switch.
        QCOMPARE(m_log, QStringList({"a:deactivated", "s:activated"}));
        QCOMPARE(m_controller->leftLayout()->currentWidget(), built.data());
        QVERIFY(built->isVisible());
    }

    // A section that builds ahead in parts builds one per turn, hidden, then
    // takes its place with the rest of its build; nothing is built twice.
    void sectionBuiltAheadInPartsTakesItsPlaceAfterItsParts()
    {
        buildController(1);
        auto *stepped = new LoggedSection(QStringLiteral("p"), &m_log, QString(), QString(),
                                          AppSection::Widgets::BuiltOnFirstUse);
        stepped->inParts = true;
        m_controller->append(stepped);
        m_host->show();
        m_controller->setCurrent(m_sections.at(0)->id());
        m_log.clear();
        m_controller->buildAhead(0);
        QCOMPARE(m_log, QStringList());
        QTRY_VERIFY(stepped->widgetsBuilt());
        // Each pane is made in a turn of its own. The closing build then finds both present and
        // makes nothing, but it still runs, and the section takes its place with it.
        QCOMPARE(m_log, QStringList({"p:part", "p:part", "p:built"}));
        // Checked after the last step: the finished section sits behind a, while a stays the pane
        // on show.
        QCOMPARE(m_controller->leftLayout()->indexOf(stepped->left()), 1);
        QCOMPARE(m_controller->rightLayout()->indexOf(stepped->right()), 1);
        QCOMPARE(m_controller->leftLayout()->count(), 2);
        QVERIFY(!stepped->left()->isVisible());
        QCOMPARE(m_controller->leftLayout()->currentWidget(), m_sections.at(0)->left());
    }

    // A first visit before the parts are all built (or placed) finishes the
    // build at once: the whole section shows, made of the parts built ahead,
    // and building ahead goes on with nothing left of it.
    void firstVisitFinishesASectionBuiltAheadInParts_data()
    {
        QTest::addColumn<int>("partsAhead");
        // The row's number is how many steps are run before the visit: with 1 just the left pane
        // exists, with 2 both exist but the section does not yet count as built.
        QTest::newRow("no part yet") << 0;
        QTest::newRow("one part of two") << 1;
        QTest::newRow("both parts, not placed") << 2;
    }

    void firstVisitFinishesASectionBuiltAheadInParts()
    {
        QFETCH(int, partsAhead);
        buildController(1);
        auto *stepped = new LoggedSection(QStringLiteral("p"), &m_log, QString(), QString(),
                                          AppSection::Widgets::BuiltOnFirstUse);
        stepped->inParts = true;
        m_controller->append(stepped);
        m_host->show();
        m_controller->setCurrent(m_sections.at(0)->id());
        // The steps are called directly and not through buildAhead(), so the visit meets an exact
        // state that does not depend on timing.
        for (int part = 0; part < partsAhead; ++part)
            QVERIFY(stepped->buildAheadStep());
        // Null for 0 steps, and the left pane for 1 or 2. The comparison after the visit shows
        // that a pane made ahead is kept.
        QPointer<QWidget> leftAhead = stepped->left();
        QCOMPARE(!leftAhead.isNull(), partsAhead > 0);
        m_log.clear();

        m_controller->setCurrent(stepped->id());
        // The same log for all three rows: the build hook runs once to close the build, however
        // many parts were there before.
        QCOMPARE(m_log, QStringList({"p:built", "a:deactivated", "p:activated"}));
        QVERIFY(stepped->left() && stepped->right());
        if (leftAhead)
            QCOMPARE(stepped->left(), leftAhead.data());
        QCOMPARE(m_controller->leftLayout()->currentWidget(), stepped->left());
        QCOMPARE(m_controller->rightLayout()->currentWidget(), stepped->right());
        QVERIFY(stepped->left()->isVisible() && stepped->right()->isVisible());
        QCOMPARE(m_controller->leftLayout()->count(), 2);

        // Nothing is left to build ahead.
        QVERIFY(!stepped->buildAheadStep());
        m_log.clear();
        m_controller->buildAhead(0);
        // Lets the event loop turn, since the work of buildAhead() would otherwise not have had a
        // chance to run.
        QTest::qWait(100);
        QCOMPARE(m_log, QStringList());
    }

    // Once the workspace is made, the pages of the sections to be built ahead
    // have their types read on the engine's loader thread long before the
    // sections are built; the pages of a section built on its first visit
    // only are not read.
    void pagesOfSectionsBuiltAheadAreReadAhead()
    {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        // Gives an empty URL when the file cannot be written. The lambda returns a value, so
        // QVERIFY, which returns nothing, cannot be used in it; the caller checks the URLs
        // instead.
        const auto page = [&dir](const QString &name) {
            QFile file(dir.filePath(name));
            if (!file.open(QIODevice::WriteOnly))
                return QUrl();
            file.write("import QtQuick 2.12\nItem { Rectangle { width: 10; height: 10 } }\n");
            return QUrl::fromLocalFile(file.fileName());
        };
        const QUrl ahead = page(QStringLiteral("Ahead.qml"));
        const QUrl visited = page(QStringLiteral("Visited.qml"));
        QVERIFY(!ahead.isEmpty() && !visited.isEmpty());
        const auto prepared = [](const QUrl &url) -> QQmlComponent * {
            // Looks for an engine before asking for it, so the search works while there is none
            // yet.
            if (!SharedQmlEngine::exists())
                return nullptr;
            const QQmlEngine *engine = SharedQmlEngine::engine();
            // Finds the page through the engine's child objects, so this relies on components
            // prepared ahead being children of the shared engine.
            const QList<QQmlComponent *> components = engine->findChildren<QQmlComponent *>();
            for (QQmlComponent *component : components)
                if (component->url() == url)
                    return component;
            return nullptr;
        };

        buildController(1);
        auto *later = new LoggedSection(QStringLiteral("l"), &m_log, QString(), QString(),
                                        AppSection::Widgets::BuiltOnFirstUse);
        later->pages = {ahead};
        auto *onVisit = new LoggedSection(QStringLiteral("v"), &m_log, QString(), QString(),
                                          AppSection::Widgets::BuiltOnFirstVisit);
        onVisit->pages = {visited};
        m_controller->append(later);
        m_controller->append(onVisit);
        m_controller->setCurrent(m_sections.at(0)->id());
        m_log.clear();
        // The long delay keeps the building itself out of this test, so a page found below was
        // read without its section being built.
        m_controller->buildAhead(60000);
        QTRY_VERIFY(prepared(ahead));
        // The component can exist before its types are read, so being ready is awaited apart from
        // being found.
        QTRY_VERIFY(prepared(ahead)->isReady());
        // Checked once the other page is ready, when the reading ahead has demonstrably taken
        // place.
        QVERIFY(!prepared(visited));
        QCOMPARE(m_log, QStringList());
        QVERIFY(!later->widgetsBuilt());
    }

    // The section on show is built already; one whose first visit came first
    // is not built twice.
    void buildingAheadSkipsWhatIsBuilt()
    {
        buildController(1);
        auto *later = new LoggedSection(QStringLiteral("l"), &m_log, QString(), QString(),
                                        AppSection::Widgets::BuiltOnFirstUse);
        m_controller->append(later);
        // The first visit builds the section, so building ahead finds nothing left to do, and the
        // count below must stay at 1.
        m_controller->setCurrent(later->id());
        m_controller->buildAhead(0);
        QTest::qWait(50);
        QCOMPARE(m_log.count(QStringLiteral("l:built")), 1);
    }

    // A section whose entry is hidden (the user may not open it) is neither
    // built ahead nor has its pages read; the sections after it still are.
    // Its first visit, once shown, builds it.
    void hiddenSectionsAreNotBuiltAhead()
    {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        QFile file(dir.filePath(QStringLiteral("Hidden.qml")));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("import QtQuick 2.12\nItem {}\n");
        // Closed so that the content is on disk; if the page were read by mistake, it would load
        // and be found below.
        file.close();
        const QUrl hiddenPage = QUrl::fromLocalFile(file.fileName());

        buildController(1);
        auto *hidden = new LoggedSection(QStringLiteral("h"), &m_log, QString(), QString(),
                                         AppSection::Widgets::BuiltOnFirstUse);
        hidden->pages = {hiddenPage};
        auto *shown = new LoggedSection(QStringLiteral("s"), &m_log, QString(), QString(),
                                        AppSection::Widgets::BuiltOnFirstUse);
        m_controller->append(hidden);
        m_controller->append(shown);
        // Hidden after it was appended, so building ahead has to go by the entry's state at that
        // later time.
        hidden->info()->setVisible(false);
        m_controller->setCurrent(m_sections.at(0)->id());
        m_log.clear();
        m_controller->buildAhead(0);
        QTRY_COMPARE(m_log, QStringList({"s:built"}));
        // The hidden section comes first in order, so s being built shows that it was passed over.
        // The wait shows that it is not made up for afterwards.
        QTest::qWait(400);
        QCOMPARE(m_log, QStringList({"s:built"}));
        QVERIFY(!hidden->widgetsBuilt());
        QVERIFY(!hidden->left());
        // With no page to read there may be no shared engine at all, and then nothing can have
        // been prepared.
        if (SharedQmlEngine::exists()) {
            const QList<QQmlComponent *> components
                = SharedQmlEngine::engine()->findChildren<QQmlComponent *>();
            for (const QQmlComponent *component : components)
                QVERIFY(component->url() != hiddenPage);
        }

        hidden->info()->setVisible(true);
        m_log.clear();
        // Showing the entry and visiting it follow each other without a turn of the event loop, so
        // the build logged below is the visit's own.
        m_controller->setCurrent(hidden->id());
        QCOMPARE(m_log, QStringList({"h:built", "a:deactivated", "h:activated"}));
        QCOMPARE(m_controller->leftLayout()->currentWidget(), hidden->left());
    }

    void reselectingTheCurrentSectionRunsBothHooks()
    {
        buildController();
        m_controller->setCurrent(m_sections.at(1)->id());
        m_log.clear();
        QSignalSpy current(m_controller, &AppSectionController::currentChanged);
        QSignalSpy widgets(m_controller, &AppSectionController::widgetActivated);

        // The write QML makes when the current entry is clicked again.
        QVERIFY(m_controller->setProperty("current", m_sections.at(1)->id()));

        // The controller takes the section out and puts it back in, so a click on the current
        // entry lets the section start afresh.
        QCOMPARE(m_log, QStringList({"b:deactivated", "b:activated"}));
        // The id did not change, so no change is signalled, yet both panes are reported again.
        QCOMPARE(current.count(), 0);
        QCOMPARE(widgets.count(), 2);
        QVERIFY(m_sections.at(1)->info()->active());
    }

    void unknownIdDeactivatesAndKeepsWidgets()
    {
        buildController();
        m_controller->setCurrent(m_sections.at(1)->id());
        m_log.clear();
        QSignalSpy current(m_controller, &AppSectionController::currentChanged);
        QSignalSpy widgets(m_controller, &AppSectionController::widgetActivated);

        m_controller->setCurrent(QVariant(100000));

        QCOMPARE(m_log, QStringList({"b:deactivated"}));
        // The unknown id is not kept: the current id becomes -1, which stands for no section.
        QCOMPARE(m_controller->current(), QVariant(-1));
        QCOMPARE(current.count(), 1);
        // There are no panes to switch to, so those of section b stay on show although b is no
        // longer active, and both are reported once more.
        QCOMPARE(m_controller->leftLayout()->currentWidget(), m_sections.at(1)->left());
        QCOMPARE(widgets.count(), 2);
    }

    void visibleCountFollowsVisibility()
    {
        buildController(2);
        auto *hidden = new LoggedSection(QStringLiteral("h"), &m_log);
        // Hidden before it is appended, so it does not count from the start: the total stays at 2
        // and no change is signalled.
        hidden->info()->setVisible(false);
        QSignalSpy count(m_controller, &AppSectionController::visibleCountChanged);
        m_controller->append(hidden);
        QCOMPARE(m_controller->visibleCount(), 2);
        QCOMPARE(count.count(), 0);

        hidden->info()->setVisible(true);
        // The controller follows the entry's own signal; nobody has to tell it to count again.
        QCOMPARE(m_controller->visibleCount(), 3);
        QCOMPARE(count.count(), 1);

        // Hiding the current section leaves it current and shown.
        m_controller->setCurrent(m_sections.at(0)->id());
        m_sections.at(0)->info()->setVisible(false);
        // Three were visible, and hiding a leaves 2.
        QCOMPARE(m_controller->visibleCount(), 2);
        QCOMPARE(m_controller->current(), m_sections.at(0)->id());
        QCOMPARE(m_controller->leftLayout()->currentWidget(), m_sections.at(0)->left());
    }

    void serverLogoutResetsEverySectionOnce()
    {
        buildController();
        m_controller->setCurrent(m_sections.at(1)->id());
        m_log.clear();
        // Feeds the frame in as if the server had sent it. The reset must also reach a and c,
        // which were never current.
        m_link->onTextMessageReceived(QStringLiteral(R"({"command":"logout"})"));
        QCOMPARE(m_log, QStringList({"a:reset", "b:reset", "c:reset"}));
        // A logout resets what the sections hold but does not switch: b stays current and active,
        // and no deactivation is logged.
        QCOMPARE(m_controller->current(), m_sections.at(1)->id());
        QVERIFY(m_sections.at(1)->info()->active());
    }

    void logoutAfterTheControllerIsGoneIsIgnored()
    {
        buildController();
        // Destroys the controller while the link lives on, so the frame below meets a link whose
        // listener is gone.
        m_host.reset();
        m_log.clear();
        m_link->onTextMessageReceived(QStringLiteral(R"({"command":"logout"})"));
        QVERIFY(m_log.isEmpty());
    }

    void dynamicWidgetsDuringASwitchAreNotReported()
    {
        buildController();
        QWidget reported;
        LoggedSection *section = m_sections.at(2);
        // Runs inside setCurrent(), from the activation hook, so the widget is handed over in the
        // middle of the switch.
        section->whileActivating
            = [section, &reported] { section->dynamicWidgetHandler->handleDynamicWidget(&reported); };
        QSignalSpy widgets(m_controller, &AppSectionController::widgetActivated);
        m_controller->setCurrent(section->id());
        // The two reports are the panes of section c. A third would mean that the widget handed
        // over during the switch had got through.
        QCOMPARE(widgets.count(), 2);
        QVERIFY(widgets.at(0).at(0).value<QWidget *>() != &reported);

        // Outside a switch the widget is reported.
        widgets.clear();
        // The same call with the same widget now gets through, so it was the switch that held it
        // back and not the widget.
        section->dynamicWidgetHandler->handleDynamicWidget(&reported);
        QCOMPARE(widgets.count(), 1);
        QCOMPARE(widgets.at(0).at(0).value<QWidget *>(), &reported);
    }

    void qmlListOffersTheInfos()
    {
        buildController();
        QQmlListProperty<AppSectionInfo> list = m_controller->list();
        // The list's functions take the property itself as their argument, the way the QML engine
        // calls them.
        QCOMPARE(list.count(&list), 3);
        QCOMPARE(list.at(&list, 1), m_sections.at(1)->info());
        // The entry is tested for null first, since a typed list gives null for a row that does
        // not hold an object of its type.
        QCOMPARE(m_controller->infos().indexOf(
                     [this](AppSectionInfo *info) { return info && info->id() == m_sections.at(2)->id(); }),
                 2);
        // A predicate that matches nothing gives -1, not the count of rows.
        QCOMPARE(m_controller->infos().indexOf([](AppSectionInfo *) { return false; }), -1);
    }
};

QUORVEL_TEST_MAIN(TestSections)
#include "tst_sections.moc"
