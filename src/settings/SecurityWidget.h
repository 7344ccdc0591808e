#pragma once

#include <QJsonArray>
#include <QJsonObject>
#include <QWidget>

#include <memory>

class QListWidgetItem;

namespace QuorvelSettings {
class Parameters;
class Settings;
} // namespace QuorvelSettings

// The settings' security page: auto-collapse, the block password, automatic
// updates and the account's active sessions. Requests leave through its
// signals; the section wires them and the server's replies.
class SecurityWidget : public QWidget
{
    Q_OBJECT

public:
    // settings: the store the page reads and writes; parameters: the server's
    // (whether the password request may be switched off); null takes the
    // process-wide ones. A setting the organisation locked is shown locked.
    explicit SecurityWidget(QWidget *parent = nullptr, QuorvelSettings::Settings *settings = nullptr,
                            QuorvelSettings::Parameters *parameters = nullptr);
    ~SecurityWidget() override;

    void reset();
    // A block of another area's settings, below this page's own.
    void addBlock(QWidget *block);
    void setBlockPassStatus(QString text, bool isError);
    // A group of another area's settings, placed above the active sessions.
    void addGroup(QWidget *group);

Q_SIGNALS:
    void settingsUpdated();
    void saveBlockPass(const QString &currentPass, const QString &blockPass);
    void getSessionList();
    void requestTerminateSession(const QJsonArray &session);

public Q_SLOTS:
    void init();
    void onBlockPass(const QJsonObject &response);
    void onSessionList(const QJsonObject &response);
    void onTerminateSession(const QJsonObject &response);
    void save();
    void autoFoldingBoxToggled(bool checked);
    void configSettingsUpdated();
    void setBlockPass();
    void clearSessionClicked();
    void onChangedIsUpdate(int state);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    struct Form;

    void onBlockPassEdited();
    void applyAutoCollapsePolicy();
    void applyPasswordOnMinimizingRule();
    void applyUpdatePolicy();
    void openSessionMenu(QListWidgetItem *item, const QPoint &pos);
    void terminateOne(const QString &sessionId);

    std::unique_ptr<Form> m_form;
    QuorvelSettings::Settings *m_settings;
    QuorvelSettings::Parameters *m_parameters;
    int m_collapseType = 0;
    bool m_autoCollapse = true;
    int m_collapseTimeout = 0;
};
