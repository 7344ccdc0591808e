#pragma once

#include <QFlags>
#include <QJsonObject>
#include <QPointer>
#include <QWidget>

#include <memory>

class ContactList;
class QLabel;
class QLineEdit;
class QPushButton;
class ZK_User;
class ZkIconWidget;

namespace QuorvelSettings {
class Parameters;
class Settings;
} // namespace QuorvelSettings

// The settings' profile page: login, display name, password change, server
// address and avatar of the signed-in user, sign-out, and for administrators
// the contact-search code and the invitation of a new team. It talks to the
// server only through its signals and reply slots, which the section wires.
class AccountWidget : public QWidget
{
    Q_OBJECT

public:
    // One bit per invalid input.
    enum StateFlag {
        NameLength = 0x1,
        OldPasswordMissing = 0x2,
        NewPasswordMissing = 0x4,
        NewPasswordTooShort = 0x8,
        ConfirmationMissing = 0x10,
        ConfirmationDiffers = 0x20,
        NewEqualsOld = 0x40,
        ServerAddressEmpty = 0x80,
        BadPasswordSymbols = 0x100,
        NewPasswordTooWeak = 0x200,
    };
    Q_DECLARE_FLAGS(StateFlags, StateFlag)

    static constexpr int kMaxNameLength = 50;
    static constexpr int kAvatarSide = 128;
    static constexpr int kNoticeSeconds = 3;

    // store, settings, parameters: where the page reads; null takes the
    // process-wide ones.
    explicit AccountWidget(QWidget *parent = nullptr, ContactList *store = nullptr,
                           QuorvelSettings::Settings *settings = nullptr,
                           QuorvelSettings::Parameters *parameters = nullptr);
    ~AccountWidget() override;

    void showAccountSettingsChangeResult(QJsonObject *reply);
    void setVisibleAdminTools(bool isAdmin);
    void initIcon();
    void setDefaultFieldsProps();
    StateFlags isCorrectFieldsValues() const;
    void warnAboutInvalidValues(StateFlags flags);
    void warn(QLineEdit *edit, const QString &text);
    void trySendInvite();

Q_SIGNALS:
    void saveAccountSettings(const QString &name, const QString &oldPassword, const QString &newPassword);
    void saveUserInfo(const QJsonObject &obj);
    void logout() const;
    void newWatchedWidget(QWidget *widget);
    void requestUserSearchCode();
    void sendInvite(QString email, int langCode);

public Q_SLOTS:
    void loadAccount();
    void save();
    void selectIcon();
    void update();
    void reset();
    void responseUserSearchCode(const QJsonObject &response);
    void responseSendInvite(const QJsonObject &response);
    void createRequestUserSearchCode();
    // Exit: asks first, then emits logout().
    void askToSignOut();

private:
    struct Form;

    ZK_User *ownUser() const;
    void takeIconFile(const QString &path);
    void showNotice(const QString &title);

    std::unique_ptr<Form> m_form;
    ContactList *m_store;
    QuorvelSettings::Settings *m_settings;
    QuorvelSettings::Parameters *m_parameters;
    QPointer<ZK_User> m_user;
};

Q_DECLARE_OPERATORS_FOR_FLAGS(AccountWidget::StateFlags)
