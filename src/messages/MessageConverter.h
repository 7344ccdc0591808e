#pragma once

#include <QJsonArray>
#include <QJsonObject>
#include <QObject>
#include <QPixmap>
#include <QPointer>
#include <QVector>

#include "ContactList.h"
#include "ZKBaseChat.h"

class BaseMessage;
class ZK_User;

// Turns the server's message items into history records for one
// conversation, decrypting texts with the conversation's group key of each
// item's version. Everything it reads comes from peers: any JSON gives either
// records or nothing, never a crash.
//
// The conversation and the contacts are held by QPointer (a reload of the
// contact store may replace them): without its conversation the converter
// converts nothing.
class MessageConverter : public QObject
{
    Q_OBJECT

public:
    QVector<BaseMessage *> getMessages(const QJsonArray &items, bool throwOnFailure);
    // One live event; null when it makes no record. Throws std::runtime_error
    // when its text cannot be decrypted.
    BaseMessage *getMessage(QJsonObject *item);
    // The signed-in user's own text as sent, before the server numbered it:
    // a row under a local (negative) id, not marked sent yet.
    BaseMessage *ownText(int localId, const QString &text);
    // The text decryption: empty on any failure.
    QString decrypt(const QString &base64, int keyVersion);
    // What a text's row shows: its visible part, or, when the store's
    // verifier finds its signed block not authentic, a notice saying so.
    // Empty when it does not decrypt. notAuthentic, when given, says which.
    QString shownText(const QString &base64, int keyVersion, int from, int messageId, const QDateTime &time,
                      bool *notAuthentic = nullptr);
    static QString notAuthenticText();
    QString getOldestMessageId() const { return m_oldestMessageId; }
    void clear();

protected:
    // store: where senders are looked up; null takes ContactList::getInstance().
    MessageConverter(ZKBaseChat *conversation, bool favorites, ContactList *store, QObject *parent);

    virtual bool isGroupChat() const = 0;
    // The text of the exception a live undecryptable text throws.
    virtual const char *decryptFailureText() const = 0;
    // May the signed-in user hand keys to a requester?
    virtual bool canSendKeys() const = 0;
    // The command word a file message arrives with as a live event.
    virtual QString fileSentCommand() const = 0;

    ZKBaseChat *conversation() const { return m_conversation; }
    int ownId() const { return m_ownId; }

private:
    enum class Outcome { Record, Skipped, Undecryptable };

    Outcome convertItem(const QJsonObject &item, BaseMessage **record);
    QString typeWord(const QJsonObject &item) const;
    const QPixmap &avatar();
    ZK_User *findUser(int id) const;

    QPointer<ZKBaseChat> m_conversation;
    QPointer<ContactList> m_store;
    bool m_favorites;
    int m_ownId;
    QString m_oldestMessageId;
    QPixmap m_avatar;
    bool m_avatarDecoded = false;
};
