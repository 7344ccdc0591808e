/*
 * Drives the sections through a position shared by the section vector, both layouts, the id table
 * and the info list, so these must stay in append order. append() puts an empty widget where a
 * section has none yet, and placeWidgets() later swaps in the real one, either on a visit through
 * setCurrent() or from the timer chain that buildAhead() starts. A position still in
 * m_placeholders is one whose load() has not been called yet, which is how both paths avoid
 * building a section twice.
 */
#include "AppSectionController.h"

#include "IAppSectionHandler.h"
#include "QmlPage.h"
#include "SharedQmlEngine.h"
#include "WSClient.h"

#include <QLoggingCategory>
#include <QSignalBlocker>
#include <QStackedLayout>
#include <QTimer>
#include <QWidget>

#include <algorithm>

namespace {

Q_LOGGING_CATEGORY(lcSections, "quorvel.sections")

// Between two sections built ahead: their pages' slices and the user's input
// go first.
constexpr int kAheadStepMs = 250;
// Between two parts of a section built ahead in steps: a frame may be drawn
// and input handled in between.
constexpr int kAheadPartMs = 20;
// How long after the workspace is made its sections' pages have their types
// read ahead (the workspace's first picture goes first).
constexpr int kPreparePagesMs = 100;

// A layout that never reached a pane has no owner but the controller.
void dropUnplacedLayout(QStackedLayout *layout)
{
    // A layout set on a widget has that widget as parent and is deleted with it; deleting it here
    // too would be a double delete.
    if (layout && !layout->parent())
        delete layout;
}

// Gives the layout the widget, or an empty one holding the place when there
// is none yet; returns that empty widget.
QWidget *addOrHoldPlace(QStackedLayout *layout, QWidget *widget)
{
    QWidget *placeholder = widget ? nullptr : new QWidget;
    layout->addWidget(widget ? widget : placeholder);
    return placeholder;
}

// Swaps the placeholder at the position for the widget.
void replacePlaceholder(QStackedLayout *layout, int position, QWidget *placeholder, QWidget *widget)
{
    if (!placeholder || !widget)
        return;
    // Inserting first pushes the placeholder one place on, and removing it brings the later
    // widgets back to their indexes. For position 2, the widget takes 2, the placeholder moves to
    // 3 and is taken out, and the widget that had been at 3 is at 3 again.
    layout->insertWidget(position, widget);
    layout->removeWidget(placeholder);
    // removeWidget() only takes a widget out of the layout, it does not delete it.
    delete placeholder;
}

} // namespace

AppSectionController::AppSectionController(QObject *parent, WSClient *link)
    : QObject(parent)
    , m_leftLayout(new QStackedLayout)
    , m_rightLayout(new QStackedLayout)
    , m_list({}, [this] { Q_EMIT listChanged(); }, {})
{
    if (!link)
        link = WSClient::getInstance();
    m_logoutConnection = connect(link, &WSClient::logout, this, &AppSectionController::resetSections);
}

AppSectionController::~AppSectionController()
{
    // Cut first, so that a logout reported while the sections are going cannot reset one of them.
    // The sections then go newest first, while the layouts and the info list still exist.
    disconnect(m_logoutConnection);
    while (!m_sections.empty())
        m_sections.pop_back();
    dropUnplacedLayout(m_leftLayout);
    dropUnplacedLayout(m_rightLayout);
}

QVariant AppSectionController::append(IAppSectionHandler *section)
{
    std::unique_ptr<IAppSectionHandler> owned(section);
    // Set before entry(), so the section can already report widgets while it describes itself.
    section->dynamicWidgetHandler = this;
    const IAppSectionHandler::Data data = section->entry();
    const int position = int(m_sections.size());
    const Placeholders placeholders {addOrHoldPlace(m_leftLayout, data.leftWidget),
                                     addOrHoldPlace(m_rightLayout, data.rightWidget)};
    if (placeholders.left || placeholders.right)
        m_placeholders.insert(position, placeholders);

    AppSectionInfo *info = data.info;
    // Connected only after entry(): a visibility set there is counted once by the check below, not
    // a second time through the signal.
    connect(info, &AppSectionInfo::visibleChanged, this, [this, info] { onVisibleChanged(info); });
    if (info->visible()) {
        ++m_visibleCount;
        Q_EMIT visibleCountChanged();
    }
    m_idByIndex.insert(position, info->id());
    m_sections.push_back(std::move(owned));
    m_list.model()->append(info, false);
    return info->id();
}

void AppSectionController::setCurrent(const QVariant &id)
{
    // An unknown id gives -1: the old section is then deactivated and none is current, but the
    // layouts keep showing its widgets.
    const int position = m_list.indexOf([&id](AppSectionInfo *info) { return info && info->id() == id; });
    const bool switches = position >= 0 && position != m_currentIndex;
    if (switches) {
        // Has to run before the layouts switch, while their current widgets are still those of the
        // section being left.
        m_entryFocus.leave(m_currentIndex, {m_leftLayout->currentWidget(), m_rightLayout->currentWidget()},
                           {m_leftLayout->parentWidget(), m_rightLayout->parentWidget()});
    }
    if (position >= 0) {
        // The real widgets must be in place before the layouts switch, or the empty placeholder
        // would be shown.
        placeWidgets(position);
        // Pages still being built ahead go on a slice at a time once shown:
        // the visit does not wait for them (input to them finishes them).
        const QmlPage::Sliced sliced;
        m_leftLayout->setCurrentIndex(position);
        m_rightLayout->setCurrentIndex(position);
    }
    onCurentIndexChanged(position);
    const bool unnamed = switches
        && m_entryFocus.enter(position, {m_leftLayout->currentWidget(), m_rightLayout->currentWidget()});
    Q_EMIT widgetActivated(m_leftLayout->currentWidget());
    Q_EMIT widgetActivated(m_rightLayout->currentWidget());
    if (unnamed)
        Q_EMIT enteredUnnamed();
}

void AppSectionController::handleDynamicWidget(QWidget *widget)
{
    Q_EMIT widgetActivated(widget);
}

void AppSectionController::placeWidgets(int position)
{
    const auto found = m_placeholders.constFind(position);
    if (found == m_placeholders.constEnd())
        return;
    const Placeholders placeholders = found.value();
    // Taken out before load(), so a nested call for the same position finds nothing to do. The
    // copy above keeps the placeholders at hand for the swap.
    m_placeholders.erase(found);
    const IAppSectionHandler::Data data = m_sections.at(size_t(position))->load();
    replacePlaceholder(m_leftLayout, position, placeholders.left, data.leftWidget);
    replacePlaceholder(m_rightLayout, position, placeholders.right, data.rightWidget);
}

void AppSectionController::buildAhead(int delayMs)
{
    // The pages are read after 100 ms at the latest: a delay of 2000 gives 100 and 2000, a delay
    // of 40 gives 40 for both.
    QTimer::singleShot(std::min(delayMs, kPreparePagesMs), this, &AppSectionController::preparePagesAhead);
    QTimer::singleShot(delayMs, this, &AppSectionController::buildNextAhead);
}

void AppSectionController::preparePagesAhead()
{
    for (auto it = m_placeholders.cbegin(); it != m_placeholders.cend(); ++it) {
        const IAppSectionHandler *section = m_sections.at(size_t(it.key())).get();
        if (!section->buildsAhead() || !isShown(it.key()))
            continue;
        for (const QUrl &page : section->pagesAhead())
            SharedQmlEngine::prepare(page);
    }
}

void AppSectionController::buildNextAhead()
{
    // A QHash has no useful order, so the whole table is searched for the lowest position. With 4,
    // 2 and 3 waiting and 2 current, 3 is next.
    int next = -1;
    for (auto it = m_placeholders.cbegin(); it != m_placeholders.cend(); ++it)
        if (it.key() != m_currentIndex && (next < 0 || it.key() < next)
            && m_sections.at(size_t(it.key()))->buildsAhead() && isShown(it.key()))
            next = it.key();
    // The chain of timers ends here; a section whose entry is shown later is built on its visit
    // unless buildAhead() is called again.
    if (next < 0)
        return;
    {
        const QmlPage::Ahead ahead;
        // After a part the placeholder stays registered, so the next turn finds the section again;
        // placeWidgets() follows only when no step is left.
        if (m_sections.at(size_t(next))->buildAheadStep()) {
            qCDebug(lcSections) << "built a part of section" << next << "ahead";
            QTimer::singleShot(kAheadPartMs, this, &AppSectionController::buildNextAhead);
            return;
        }
        qCInfo(lcSections) << "building section" << next << "ahead";
        placeWidgets(next);
    }
    QTimer::singleShot(kAheadStepMs, this, &AppSectionController::buildNextAhead);
}

bool AppSectionController::isShown(int position) const
{
    const AppSectionInfo *info = m_list.at(position);
    return info && info->visible();
}

void AppSectionController::onCurentIndexChanged(int position)
{
    const int old = m_currentIndex;
    {
        // While the hooks run, the controller's own signals are dropped, not queued, so nobody
        // hears from it halfway through a switch.
        const QSignalBlocker blocker(this);
        if (old >= 0)
            m_sections.at(size_t(old))->setActive(false);
    }
    QVariant newId;
    {
        const QSignalBlocker blocker(this);
        if (position >= 0) {
            m_sections.at(size_t(position))->setActive(true);
            newId = m_idByIndex.value(position);
        } else {
            // Section ids count up from 0, so -1 cannot be the id of a section.
            newId = QVariant(-1);
        }
    }
    if (newId != m_currentId) {
        m_currentId = newId;
        Q_EMIT currentChanged();
    }
    m_currentIndex = position;
}

void AppSectionController::onVisibleChanged(const AppSectionInfo *info)
{
    // The info signals only real changes, so each signal is exactly one step up or down from the
    // count taken in append().
    m_visibleCount += info->visible() ? 1 : -1;
    Q_EMIT visibleCountChanged();
}

void AppSectionController::resetSections()
{
    for (const auto &section : m_sections)
        section->reset();
}

#include "moc_AppSectionController.cpp"
