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
class QuietRules;
class NoteSection;
class SectionPane;
class SettingsSection;
class WSClient;
class ZKBaseChat;

// The signed-in workspace: the current section's left widget above the
// section navigation bar, its right widget beside them, split by a splitter.
//
// Built at once, or in parts (the workspace made behind the page in front on
// signing in): then the constructor makes the hub, the message search and
// the panes, and the sections with their navigation bar come on a turn of
// their own after it. Whatever asks for a section or the bar before that
// (the accessors below, a notification, the keyboard) has the rest built at
// once first.
class DoubleWidget : public QWidget, public ISettingsSectionCallback, public IPressEscape
{
    Q_OBJECT

public:
    enum class Build { AtOnce, InParts };

    // link: whose logout resets the sections; null takes the process-wide link.
    explicit DoubleWidget(QWidget *parent = nullptr, WSClient *link = nullptr, Build build = Build::AtOnce);
    ~DoubleWidget() override;

    // The window was activated while the workspace is in front.
    void activeDoubleWidget();

    // Whether the sections or the bar's objects are still to come.
    bool isBuilding() const;
    // Builds the sections and the bar now when they are still to come (the
    // bar's objects may still be made a slice at a time, see built()).
    void finishBuilding();

    AppSectionController *controller() const { return m_controller; }
    AppSectionPanel *panel() const { return whole(m_panel); }
    ContactChatFlow &hub() { return m_hub; }
    // The account's quiet rules, for the conversations and the settings
    // (the settings take them when built, after this).
    void setQuietRules(QuietRules *rules);
    ChatSection *chatsSection() const { return whole(m_chats); }
    ChatSection *contactsSection() const { return whole(m_contacts); }
    AdminSection *adminSection() const { return whole(m_admin); }
    NoteSection *noteSection() const { return whole(m_notes); }
    SettingsSection *settingsSection() const { return whole(m_settings); }
    MessageSearch *search() const { return m_search.get(); }

public Q_SLOTS:
    void onLogin(bool isAdmin);
    // The settings' profile page, where the password is changed.
    void openPasswordChange();
    // Whether the settings section is the one shown.
    bool settingsSectionIsCurrent() const;
    void onNotificationMessageClicked(ZKBaseChat *model);
    void onPressEscape() override;

Q_SIGNALS:
    // The sections and the whole bar exist (built in parts: once, after the
    // constructor; at once: never).
    void built();
    void newWatchedWidget(QWidget *widget);
    void requestCall(int userId);
    void requestChatCall(int chatId);
    // The Settings section saved the security settings.
    void settingsUpdated() override;

private:
    // A part built later, built first when asked for.
    template<class T> T *whole(T *const &part) const
    {
        const_cast<DoubleWidget *>(this)->finishBuilding();
        return part;
    }
    void buildSections();
    bool conversationSectionIsCurrent() const;

    // Made before the hub, which uses it, and gone after it.
    std::unique_ptr<MessageSearch> m_search;
    ContactChatFlow m_hub;
    ChatSection *m_chats = nullptr;
    ChatSection *m_contacts = nullptr;
    QuietRules *m_quiet = nullptr;
    AdminSection *m_admin = nullptr;
    NoteSection *m_notes = nullptr;
    SettingsSection *m_settings = nullptr;
    AppSectionController *m_controller = nullptr;
    AppSectionPanel *m_panel = nullptr;
    SectionPane *m_left = nullptr;
    SectionPane *m_right = nullptr;
    WSClient *m_link = nullptr;
    const Build m_build;
    bool m_sectionsBuilt = false;
    // The administrator flag of the sign-in, for sections built after it.
    bool m_isAdmin = false;
    bool m_loginKnown = false;
};
