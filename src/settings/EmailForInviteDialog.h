#pragma once

#include "BaseDialog.h"

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace QuorvelSettings {
class Settings;
}

// Asks for the e-mail address and the letter language of an invitation of
// a new team; "send" is enabled only for an address the validator accepts.
class EmailForInviteDialog : public BaseDialog
{
    Q_OBJECT

public:
    // settings: where the interface language is read; null takes the store.
    explicit EmailForInviteDialog(QWidget *parent = nullptr, QuorvelSettings::Settings *settings = nullptr);

    void initUi() override;

    QString email() const;
    // 1 Russian, 0 English.
    int language() const;

public Q_SLOTS:
    void checkEmail(const QString &email);

private:
    QLabel *m_header = nullptr;
    QLineEdit *m_email = nullptr;
    QComboBox *m_language = nullptr;
    QPushButton *m_send = nullptr;
    QPushButton *m_cancel = nullptr;
};
