#pragma once

#include "ContactChatFlow.h"
#include "IPressEscape.h"
#include "ISettingsSectionCallback.h"

#include <QWidget>

#include <memory>

class AdminSection;
class AppSectionController;
class AppSectionPanel;
class MessageSearch;
class ChatSection;
class NoteSection;
class SettingsSection;
class WSClient;
class ZKBaseChat;

// The signed-in workspace: the current section's left widget above the
// section navigation bar, its right widget beside them, split by a splitter.
class DoubleWidget : public QWidget, public ISettingsSectionCallback, public IPressEscape
{
    Q_OBJECT

public:
    // link: whose logout resets the sections; null takes the process-wide link.
    explicit DoubleWidget(QWidget *parent = nullptr, WSClient *link = nullptr);
    ~DoubleWidget() override;

    // The window was activated while the workspace is in front.
    void activeDoubleWidget();

    AppSectionController *controller() const { return m_controller; }
    AppSectionPanel *panel() const { return m_panel; }
    ContactChatFlow &hub() { return m_hub; }
    ChatSection *chatsSection() const { return m_chats; }
    ChatSection *contactsSection() const { return m_contacts; }
    AdminSection *adminSection() const { return m_admin; }
    NoteSection *noteSection() const { return m_notes; }
    SettingsSection *settingsSection() const { return m_settings; }
    MessageSearch *search() const { return m_search.get(); }

public Q_SLOTS:
    void onLogin(bool isAdmin);
    void onNotificationMessageClicked(ZKBaseChat *model);
    void onPressEscape() override;

Q_SIGNALS:
    void newWatchedWidget(QWidget *widget);
    void requestCall(int userId);
    void requestChatCall(int chatId);
    // The Settings section saved the security settings.
    void settingsUpdated() override;

private:
    bool conversationSectionIsCurrent() const;

    // Made before the hub, which uses it, and gone after it.
    std::unique_ptr<MessageSearch> m_search;
    ContactChatFlow m_hub;
    ChatSection *m_chats = nullptr;
    ChatSection *m_contacts = nullptr;
    AdminSection *m_admin = nullptr;
    NoteSection *m_notes = nullptr;
    SettingsSection *m_settings = nullptr;
    AppSectionController *m_controller = nullptr;
    AppSectionPanel *m_panel = nullptr;
};
