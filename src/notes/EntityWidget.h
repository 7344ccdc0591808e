#pragma once

#include <QPointer>
#include <QQuickWidget>

class QmlPage;
class QQuickItem;

namespace logic::note {
class Director;
class Node;
} // namespace logic::note

// The record page of the notes section: the record's kind page (qml/Note) on
// the window's shared QML engine, which reads "Director", "currentNode" and
// "isCreate" in the page's own context. The record is held by QPointer; when it is destroyed the
// page closes.
class EntityWidget : public QQuickWidget
{
    Q_OBJECT

public:
    EntityWidget(logic::note::Director *director, QWidget *parent = nullptr);

    logic::note::Node *node() const { return m_node; }
    // The control the next record page is opened from (the list's row or
    // its add button, an item of the list's page): a page closed while it
    // has the keyboard gives it back there, not to the empty page.
    void setOpener(QQuickWidget *list, QQuickItem *control);
    // Gives the keyboard to the record's first field (a record opened with
    // Return from its row, or a new one): the widget takes it, and with it
    // the field, which is what assistive tools are told.
    void takeKeyboard();

public Q_SLOTS:
    void setNode(logic::note::Node *node, bool isCreate = false);
    void createNode();
    void changeNode();
    // Closes the page; the keyboard, when the page had it, goes back to its opener.
    void closePage();
    void revertData();
    void showOk();
    void showError();

private:
    void callPage(const char *function, bool withMessage);
    void unloadPage();
    void giveKeyboardBack();

    QPointer<logic::note::Node> m_node;
    logic::note::Director *m_director = nullptr;
    QMetaObject::Connection m_nodeGone;
    QmlPage *m_page = nullptr;
    QPointer<QQuickWidget> m_openerView;
    QPointer<QQuickItem> m_opener;
};
