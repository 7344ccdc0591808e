#pragma once

#include <QList>
#include <QString>
#include <QVector>

class ContactList;
class QJsonObject;
class ZK_SearchItem;
class ZK_User;

// The result of one server-side user search. Known contacts come back as the
// store's own records (`users`); anybody else as a fresh ZK_SearchItem owned by
// this value (`items`). Both lists are kept in name order. The value is read
// while WSClient::searchResult is delivered; receivers copy what they keep.
class SearchList
{
public:
    explicit SearchList(ContactList *list);
    ~SearchList();
    SearchList(const SearchList &) = delete;
    SearchList &operator=(const SearchList &) = delete;

    // Replaces the content with the hits of one "search" answer.
    void loadJson(const QJsonObject &json);
    void clear();
    void appendUser(ZK_User *user);
    void appendItem(ZK_SearchItem *item);
    bool isEmpty() const { return items.isEmpty() && users.isEmpty(); }

    QList<ZK_SearchItem *> items;
    QVector<ZK_User *> users;

private:
    ContactList *m_list;
};
