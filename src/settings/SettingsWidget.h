#pragma once

#include <functional>

#include <QUrl>
#include <QWidget>

class QLabel;
class QPushButton;
class QZKLabel;
class ToolTipLabel;

namespace QuorvelSettings {
class Parameters;
class Settings;
} // namespace QuorvelSettings

// The settings menu: one checked entry per page, the F.A.Q. link and the
// client's and server's versions.
class SettingsWidget : public QWidget
{
    Q_OBJECT

public:
    static constexpr int kSessionPrefixLength = 5;

    // settings, parameters: where the session and the server version are
    // read; null takes the process-wide ones.
    explicit SettingsWidget(QWidget *parent = nullptr, QuorvelSettings::Settings *settings = nullptr,
                            QuorvelSettings::Parameters *parameters = nullptr);

    void updateVersion();
    // What the version line says of the program (the program sets it: the
    // release beside the version comes from the updater's record); by
    // default the application's version.
    static void setVersionText(std::function<QString()> text);
    // Checks the profile entry and opens its page.
    void showAccount();
    // The start of the current session's token, never the whole of it.
    QString getSession() const;

    // The support page the F.A.Q. link opens.
    static QUrl faqUrl();

Q_SIGNALS:
    void openAccountWidget();
    void openSecurityWidget();
    void openChoiceOfLanguageWidget();
    void openCallSettingsWidget();

public Q_SLOTS:
    void onAccountClicked(bool checked);
    void onSecurityClicked(bool checked);
    void onChoiceOfLanguageClicked(bool checked);
    void onCallsClicked(bool checked);

private:
    // Keeps exactly one entry checked; true when `entry` became the checked one.
    bool choose(QPushButton *entry, bool checked);

    QuorvelSettings::Settings *m_settings;
    QuorvelSettings::Parameters *m_parameters;
    QPushButton *m_account = nullptr;
    QPushButton *m_security = nullptr;
    QPushButton *m_choiceOfLanguage = nullptr;
    QPushButton *m_calls = nullptr;
    QZKLabel *m_faq = nullptr;
    ToolTipLabel *m_quorvelVersion = nullptr;
    QLabel *m_serverVersion = nullptr;
};
