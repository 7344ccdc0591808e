#pragma once

#include <QListWidget>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QVector>

#include <functional>

class QTextEdit;

// Typing "@" in a group chat's editor offers the chat's members: a list
// above the editor, narrowed by what follows the "@" (a login or a name
// beginning so). The keyboard stays in the editor: Up and Down choose,
// Return, Enter or Tab put "@login " in place of what was typed, Escape
// closes the list; a click chooses too. Each row and each change of the
// choice is said to a screen reader ("Борис Петров, bob, 1 из 3").
class MentionPicker : public QObject
{
    Q_OBJECT

public:
    struct Member
    {
        QString name;
        QString login;
    };

    // members: asked whenever the list opens (the chat's members but the user).
    MentionPicker(QTextEdit *editor, std::function<QVector<Member>()> members);
    ~MentionPicker() override;

    QListWidget *list() const { return m_list; }
    bool isOpen() const;
    // The members the list shows, in order.
    const QVector<Member> &shown() const { return m_shown; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void follow();
    void close();
    void choose(int row);
    void setCurrent(int row);
    void place();
    QString spoken(int row) const;

    QPointer<QTextEdit> m_editor;
    std::function<QVector<Member>()> m_members;
    QPointer<QListWidget> m_list;
    QVector<Member> m_shown;
    // Where the "@" being completed stands in the text; -1: none.
    int m_at = -1;
    // What the list was last made for, so that a cursor move alone changes nothing.
    QString m_query;
};
