#pragma once

#include "BaseDialog.h"

#include <QJsonObject>

class QLabel;
class QLineEdit;
class QPushButton;

// Shows a contact-search code the server issued, with its expiry; "copy"
// puts an instruction holding the code on the clipboard and accepts.
class UserSearchCode : public BaseDialog
{
    Q_OBJECT

public:
    UserSearchCode(const QJsonObject &payload, QWidget *parent = nullptr);

    void initUi() override;

    QString code() const;
    QString expiry() const { return m_expiry; }

public Q_SLOTS:
    void copyToClipboard();

private:
    QString m_expiry;
    QLabel *m_title = nullptr;
    QLineEdit *m_code = nullptr;
    QLabel *m_timeToLife = nullptr;
    QLabel *m_helperText = nullptr;
    QPushButton *m_copy = nullptr;
    QPushButton *m_cancel = nullptr;
};
