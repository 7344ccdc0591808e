#pragma once

#include <QJsonArray>
#include <QJsonObject>
#include <QWidget>

#include <memory>

class QListWidgetItem;

namespace QuorvelSettings {
class Settings;
}

// The settings' security page: auto-collapse, the block password, automatic
// updates and the account's active sessions. Requests leave through its
// signals; the section wires them and the server's replies.
class SecurityWidget : public QWidget
{
    Q_OBJECT

public:
    // settings: the store the page reads and writes; null takes the process-wide one.
    explicit SecurityWidget(QWidget *parent = nullptr, QuorvelSettings::Settings *settings = nullptr);
    ~SecurityWidget() override;

    void reset();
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
    void openSessionMenu(QListWidgetItem *item, const QPoint &pos);
    void terminateOne(const QString &sessionId);

    std::unique_ptr<Form> m_form;
    QuorvelSettings::Settings *m_settings;
    int m_collapseType = 0;
    bool m_autoCollapse = true;
    int m_collapseTimeout = 0;
};
