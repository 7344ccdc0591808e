/*
 * Binds the workspace's keys to switching sections, going to a search field and stepping through
 * the conversation list. Each handler looks up its target when the key is pressed, through the
 * section controller. Stepping also keeps a snapshot of the list's rows between presses, so that a
 * list that reorders itself does not turn the walk around.
 */
#include "ShellShortcuts.h"

#include "AppSectionController.h"
#include "ZKSearchLineEdit.h"

#include <QAbstractItemView>
#include <QKeySequence>
#include <QShortcut>
#include <QStackedLayout>

ShellShortcuts::ShellShortcuts(QWidget *workspace, AppSectionController *controller)
    : QObject(workspace)
    , m_workspace(workspace)
    , m_controller(controller)
{
    const auto add = [this, workspace](const QKeySequence &keys, auto action) {
        auto *shortcut = new QShortcut(keys, workspace);
        // The workspace is the shortcut's parent, and Qt does not fire a shortcut whose widget is
        // hidden: behind another page of the window these keys do nothing.
        shortcut->setContext(Qt::WindowShortcut);
        connect(shortcut, &QShortcut::activated, this, action);
    };
    for (int number = 1; number <= kSectionKeys; ++number)
        add(QKeySequence(Qt::CTRL + Qt::Key_0 + number), [this, number] { showSection(number); });
    add(QKeySequence::Find, [this] { focusSearch(); });
    add(QKeySequence(Qt::CTRL + Qt::Key_Tab), [this] { stepConversation(1); });
    add(QKeySequence(Qt::CTRL + Qt::Key_PageDown), [this] { stepConversation(1); });
    // Qt reports Tab with Shift held as Backtab; it is bound with and without the Shift modifier,
    // so either form steps back.
    add(QKeySequence(Qt::CTRL + Qt::SHIFT + Qt::Key_Backtab), [this] { stepConversation(-1); });
    add(QKeySequence(Qt::CTRL + Qt::Key_Backtab), [this] { stepConversation(-1); });
    add(QKeySequence(Qt::CTRL + Qt::Key_PageUp), [this] { stepConversation(-1); });
}

bool ShellShortcuts::showSection(int number)
{
    if (!m_controller)
        return false;
    int seen = 0;
    const ObjectList<AppSectionInfo> &infos = m_controller->infos();
    for (int position = 0; position < infos.count(); ++position) {
        AppSectionInfo *info = infos.at(position);
        if (!info || !info->visible())
            continue;
        // Hidden sections take no number: with the second of three hidden, 2 opens the third.
        if (++seen == number) {
            m_controller->setCurrent(info->id());
            return true;
        }
    }
    return false;
}

QWidget *ShellShortcuts::currentLeftPane() const
{
    if (!m_controller || !m_controller->leftLayout())
        return nullptr;
    return m_controller->leftLayout()->currentWidget();
}

bool ShellShortcuts::focusSearch()
{
    if (m_findInConversation && m_findInConversation())
        return true;
    QWidget *pane = currentLeftPane();
    if (!pane)
        return false;
    for (ZKSearchLineEdit *search : pane->findChildren<ZKSearchLineEdit *>()) {
        if (!search->isVisibleTo(pane))
            continue;
        search->setFocus(Qt::ShortcutFocusReason);
        search->selectAll();
        return true;
    }
    return false;
}

QAbstractItemView *ShellShortcuts::conversationList() const
{
    QWidget *pane = currentLeftPane();
    if (!pane)
        return nullptr;
    for (QAbstractItemView *view : pane->findChildren<QAbstractItemView *>()) {
        if (view->isVisibleTo(pane) && view->model() && view->model()->rowCount() > 0)
            return view;
    }
    return nullptr;
}

bool ShellShortcuts::stepConversation(int step)
{
    QAbstractItemView *view = conversationList();
    if (!view)
        return false;
    QAbstractItemModel *model = view->model();
    const QModelIndex current = view->currentIndex();
    // The run goes on only while the row last stepped to is still current in the same list. With
    // rows A, B, C, a step from A opens B; if B then moves to the top, the next step still goes to
    // C, not back to A.
    if (view != m_stepView || !m_stepLast.isValid() || current != QModelIndex(m_stepLast)) {
        // A new run: the rows as the list shows them now.
        m_stepView = view;
        m_stepOrder.clear();
        const int rows = model->rowCount(view->rootIndex());
        for (int row = 0; row < rows; ++row)
            m_stepOrder.append(QPersistentModelIndex(model->index(row, 0, view->rootIndex())));
    }
    const int rows = m_stepOrder.size();
    // A current row missing from the snapshot gives -1; a step down then starts before row 0 and a
    // step up after the last: of 5 rows, 5 becomes 4.
    int position = current.isValid() ? m_stepOrder.indexOf(QPersistentModelIndex(current)) : -1;
    if (position < 0)
        position = step > 0 ? -1 : rows;
    for (int tries = 0; tries < rows; ++tries) {
        position += step;
        if (position < 0 || position >= rows)
            return false;
        const QModelIndex next = m_stepOrder.at(position);
        // A row removed since the snapshot has an invalid index and is passed over.
        if (!next.isValid() || !(next.flags() & Qt::ItemIsEnabled) || !(next.flags() & Qt::ItemIsSelectable))
            continue;
        m_stepLast = next;
        view->setCurrentIndex(next);
        view->scrollTo(next);
        // The list opens a row when it is clicked.
        Q_EMIT view->clicked(next);
        return true;
    }
    return false;
}
