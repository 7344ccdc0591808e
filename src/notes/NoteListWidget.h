#pragma once

#include <QQuickWidget>

class QmlPage;

namespace logic::note {
class Director;
class Node;
} // namespace logic::note

// The folder list of the notes section (qml/Note/NodeView.qml) on the
// window's shared QML engine, which reads the controller as "Director"; the
// page's signals leave through the widget's own.
class NoteListWidget : public QQuickWidget
{
    Q_OBJECT

public:
    NoteListWidget(logic::note::Director *director, QWidget *parent = nullptr);

    // The page the list shows.
    static QUrl page();

Q_SIGNALS:
    void addFolder(const QString &name);
    void addMemo();
    void addAccount();
    void addContact();
    void addBankCard();
    void addFile();
    void backFolder();
    void homeFolder();
    // byKeyboard: opened with Return or Enter (the keyboard goes on into a record).
    void selectNode(logic::note::Node *node, bool byKeyboard);
    void deleteNode(logic::note::Node *node);

private:
    void connectPage();

    QmlPage *m_page = nullptr;
};
