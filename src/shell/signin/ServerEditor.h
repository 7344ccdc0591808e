/*
 * Declares a sign-in page whose slots serve its buttons and list, write to a settings store, and
 * report through two signals: one to leave for the server selection, one after a change to the
 * list.
 */
#pragma once

#include "SignInPage.h"

#include <QItemSelection>

class QItemSelectionModel;
class QLabel;
class QListWidget;
class QPushButton;

namespace QuorvelSettings {
class Settings;
}

// The page on which the saved server list is edited.
class ServerEditor : public SignInPage
{
    Q_OBJECT

public:
    // settings: the store holding the server list; the process-wide one when null.
    explicit ServerEditor(QWidget *parent = nullptr, QuorvelSettings::Settings *settings = nullptr);

Q_SIGNALS:
    void openServerSelector();
    // Emitted after the store has been changed.
    void serversUpdated();

public Q_SLOTS:
    void addServer();
    void editServer();
    void deleteServer();
    void selectionChanged(QItemSelection selected);
    void back();

protected:
    void showEvent(QShowEvent *event) override;

private:
    void buildForm();
    void retranslateUi() override;
    void fillList();
    void removeSelectedServer();

    QuorvelSettings::Settings *m_settings = nullptr;
    // The list widget's own selection model, fetched once; null until the list has been built.
    QItemSelectionModel *m_selection = nullptr;
    QListWidget *m_serversListWidget = nullptr;
    QPushButton *m_addServerButton = nullptr;
    QPushButton *m_editServerButton = nullptr;
    QPushButton *m_deleteServerButton = nullptr;
    QPushButton *m_backButton = nullptr;
    QLabel *m_version = nullptr;
};
