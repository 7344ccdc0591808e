#pragma once

#include <QList>
#include <QObject>
#include <QPersistentModelIndex>
#include <QPointer>

#include <functional>

class AppSectionController;
class QAbstractItemView;
class QWidget;

// The keyboard shortcuts of the signed-in window, active while its workspace
// is shown:
//   Ctrl+1 … Ctrl+6            the first … sixth section of the section bar
//   Ctrl+F                     with the keyboard in a conversation: its own
//                              find bar (setFindInConversation); else the
//                              search field of the current section
//   Ctrl+Tab, Ctrl+PgDown      the next conversation (row) of the current
//                              section's list
//   Ctrl+Shift+Tab, Ctrl+PgUp  the previous one
// A run of these steps goes through the rows in the order the list had when
// it began, although opening a row may sort it elsewhere (a chat read goes
// below the unread ones): the run goes on while the row it opened last is
// the list's current one.
// They work on what the sections show (the section bar's controller, the
// kit's search field, the list view of the section's left pane), so no
// section needs to know them.
class ShellShortcuts : public QObject
{
    Q_OBJECT

public:
    static constexpr int kSectionKeys = 6;

    // Shortcuts on `workspace` (which owns them) for the sections of `controller`.
    ShellShortcuts(QWidget *workspace, AppSectionController *controller);

    // Ctrl+F asks it first; true: it opened a find bar of the conversation.
    void setFindInConversation(std::function<bool()> find) { m_findInConversation = std::move(find); }

    // What the shortcuts do, for tests.
    bool showSection(int number);
    bool focusSearch();
    bool stepConversation(int step);

private:
    QWidget *currentLeftPane() const;
    QAbstractItemView *conversationList() const;

    // The run of conversation steps under way: its list, the rows in the
    // order they had when it began, and the row it opened last.
    QPointer<QAbstractItemView> m_stepView;
    QList<QPersistentModelIndex> m_stepOrder;
    QPersistentModelIndex m_stepLast;

    QPointer<QWidget> m_workspace;
    QPointer<AppSectionController> m_controller;
    std::function<bool()> m_findInConversation;
};
