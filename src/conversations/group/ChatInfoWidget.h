#pragma once

#include "ZK_Chat.h"

#include <QPixmap>
#include <QPointer>
#include <QWidget>

class ContactKeys;
class MuteControl;
class QuietRules;
class QKeyEvent;
class QLabel;
class QPushButton;
class Ui_ChatInfoWidget;
// The information page of one group chat inside its pane: the chat's round
// picture, its name, its member count and the member list, with a link back
// to the conversation. It reads the chat record only and sends nothing. The
// chat is held by QPointer: once a reload removes it the panel keeps what it
// showed last.
class ChatInfoWidget : public QWidget
{
    Q_OBJECT

public:
    static constexpr int kIconSize = 120;

    ChatInfoWidget(ZK_Chat *chat, QWidget *parent = nullptr);
    ~ChatInfoWidget() override;

    // The round picture for the given picture data ("data:image/<format>;base64,<Base64>"):
    // the default group-chat picture for empty, comma-less or undecodable data.
    static QPixmap chatPicture(const QByteArray &iconData);

    // The remembered keys: the member list marks verified members and
    // changed codes, and a line names them. Unset: neither.
    void setContactKeys(ContactKeys *keys);
    QLabel *keysSummary() const { return m_keysSummary; }
    // The account's quiet rules: the page offers the chat's mute. Unset: not offered.
    void setQuietRules(QuietRules *rules);
    MuteControl *muteControl() const { return m_mute; }
    // "К чату": the way back, where the keyboard starts on the page.
    QPushButton *backButton() const;

public Q_SLOTS:
    void infoUpdate();

Q_SIGNALS:
    void clickBack();

protected:
    void changeEvent(QEvent *event) override;
    // Escape goes back as "К чату" does (the window's own Escape would close
    // the conversation and leave the keyboard nowhere in particular).
    void keyPressEvent(QKeyEvent *event) override;

private:
    void initIcon();

    void showKeysSummary();

    Ui_ChatInfoWidget *ui;
    QPointer<ZK_Chat> chat;
    QPointer<ContactKeys> m_keys;
    QLabel *m_keysSummary = nullptr;
    MuteControl *m_mute = nullptr;
};
