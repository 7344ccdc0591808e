#pragma once

#include "AppSection.h"

#include <QCoreApplication>
#include <QObject>
#include <QPointer>

#include <optional>

class AccountWidget;
class ContactList;
class CallsSettingsWidget;
class ChoiceOfLanguageWidget;
class ISettingsSectionCallback;
class MessageSearch;
class QStackedWidget;
class SecurityWidget;
class SettingsWidget;
class WSClient;
class QuietRules;
class ZK_Crypt;

namespace QuorvelSettings {
class Parameters;
class Settings;
} // namespace QuorvelSettings

// The "Настройки" section: the menu on the left, the profile, security,
// language and calls pages on the right. The only place where the pages
// meet the server link and the workspace. The menu and the profile page are
// built ahead in idle time, the menu, the profile page and its stack a part
// each (AppSectionController::buildAhead),
// or when the section first becomes current (or a page is asked for), the
// rest of them at once; the security, language and calls pages when the menu
// first opens them.
class SettingsSection : public AppSection
{
    Q_DECLARE_TR_FUNCTIONS(SettingsSection)

public:
    // Where the pages read and write; null members take the process-wide ones.
    struct Services
    {
        ContactList *store = nullptr;
        QuorvelSettings::Settings *settings = nullptr;
        QuorvelSettings::Parameters *parameters = nullptr;
        // Message search of the account (its group on the security page); none: no group.
        MessageSearch *search = nullptr;
        ZK_Crypt *crypt = nullptr; // null: the process-wide one
        // The account's quiet rules ("Не беспокоить" on the security page); none: no group.
        QuietRules *quiet = nullptr;
    };

    // callback: told when the security settings were saved; required, not
    // owned. link: the server link; null takes the process-wide one.
    explicit SettingsSection(ISettingsSectionCallback *callback, WSClient *link = nullptr);
    SettingsSection(ISettingsSectionCallback *callback, WSClient *link, const Services &services);
    ~SettingsSection() override;

    void setVisibleAdminTools(bool isAdmin);
    // The profile page in front, the keyboard in its current password field.
    void openPasswordChange();

    // Each builds the menu and the profile page, and the page asked for, when
    // they do not exist yet.
    SettingsWidget *menu();
    QStackedWidget *pages();
    AccountWidget *accountPage();
    SecurityWidget *securityPage();
    ChoiceOfLanguageWidget *languagePage();
    CallsSettingsWidget *callsPage();

protected:
    void onLoaded(IAppSectionHandler::Data *data) const override;
    void onDescribe(AppSectionInfo *info) const override;
    void onBuildWidgets() override;
    bool onBuildAheadStep() override;
    void onActivated() override;
    void onReseted() override;

private:
    void setupMenu();
    void setupPages();
    // The profile page alone, not yet in its stack nor wired.
    void makeAccount();
    void setupAccount();
    void setupSecurity();
    void setupLanguage();
    void setupCalls();
    void reportDynamicWidget(QWidget *widget);
    // Shows the page (built on its first opening) and lets it read the store.
    template<class Page> void openPage(Page *page, void (Page::*init)());

    ISettingsSectionCallback *m_callback;
    WSClient *m_link;
    Services m_services;
    // The context of the connections that reach this section.
    QObject m_context;
    QPointer<SettingsWidget> m_menu;
    QPointer<QStackedWidget> m_pages;
    QPointer<AccountWidget> m_account;
    QPointer<SecurityWidget> m_security;
    QPointer<ChoiceOfLanguageWidget> m_language;
    QPointer<CallsSettingsWidget> m_calls;
    // The administrator flag of the last sign-in, for a profile page built later.
    std::optional<bool> m_adminTools;
};
