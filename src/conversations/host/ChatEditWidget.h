#pragma once

#include "QWidgetClick.h"

#include <QByteArray>
#include <QMap>
#include <QPixmap>
#include <QPointer>
#include <QVector>

#include <memory>

class ContactList;
class Ui_ChatEditWidget;
class ZKModelAbstract;
class ZK_Chat;
class ZK_Crypt;
class ZK_User;

namespace QuorvelSettings {
class Settings;
}

// The page on which the user creates a group chat or edits one they own: a
// name, a round picture and the members ticked in the contact picker. Saving
// makes a fresh 32-byte group key, wraps it for every member (the user
// included) and hands it with the name and picture to saveChat, which the
// section connects to WSClient::saveChat ("chatSave"). Public keys not known
// yet are asked for first, the form kept as it is meanwhile; a member who has
// none (never signed in) cannot be in the chat, and the form says so instead
// of saving a chat without them.
//
// The chat being edited is held by QPointer: one that a reload removes turns
// the page back into the new-chat form on the next save. The picture chosen
// on the page is kept only until the next setChat, save or cancel, so it is
// never sent for another chat.
class ChatEditWidget : public QWidgetClick
{
    Q_OBJECT

public:
    // The services default to their process-wide instances.
    explicit ChatEditWidget(QWidget *parent = nullptr, ContactList *store = nullptr,
                            ZK_Crypt *crypt = nullptr, QuorvelSettings::Settings *settings = nullptr);
    ~ChatEditWidget() override;

    // The chat to edit; null for a new chat.
    void setChat(ZK_Chat *chat);
    // Fills the page for the current chat; the section calls it each time it shows the page.
    void init();

    ZK_Chat *chat() const;
    // The data URL of the picture chosen since the last setChat, save or cancel.
    QByteArray iconText() const { return m_iconText; }
    const Ui_ChatEditWidget &form() const { return *m_ui; }

    // The round picture drawn from a picture: the canvas with the picture as
    // the texture of a circle.
    static QPixmap roundPicture(const QPixmap &picture);

public Q_SLOTS:
    void createChat();
    void cancelCreateChat();
    void selectChatIcon();
    void chatNameChanged(const QString &text);
    void countChanged(int count);

Q_SIGNALS:
    void saveChat(int chatID, const QString &chatName, const QByteArray &chatIcon,
                  const QMap<ZKModelAbstract *, QByteArray> &keys);
    void back();
    void newWatchedWidget(QWidget *widget);

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    void initNewChatUi();
    void initEditChatUi();
    void setNameMarkedEmpty(bool empty);
    void showMemberCount(int count);
    void showDefaultPicture();
    // Back to an empty new-chat form.
    void resetToNewChat();
    // Create answers again: the keys a save asked for came, or that form is gone.
    void stopAwaitingKeys();
    void applyChosenPicture(const QString &path);
    // Wraps a fresh key for the user and every member, then empties the form
    // and emits saveChat. When a member has no key to wrap it with (never
    // signed in, or no longer in the store), the form says who, stays as it
    // is, and nothing is saved.
    void wrapAndSave(int chatId, const QString &name, const QByteArray &icon, const QVector<int> &memberIds);
    ContactList *store() const;
    ZK_Crypt *crypt() const;

    std::unique_ptr<Ui_ChatEditWidget> m_ui;
    ContactList *m_store = nullptr;
    ZK_Crypt *m_crypt = nullptr;
    QuorvelSettings::Settings *m_settings = nullptr;
    QPointer<ZK_Chat> m_chat;
    QByteArray m_iconText;
    // Changes with every setChat, save and cancel: a file choice still open
    // from an earlier form is dropped.
    int m_formSerial = 0;
    int m_memberCount = 1;
    // A save asks for public keys it lacks; Create waits for the answer.
    bool m_awaitingKeys = false;
};
