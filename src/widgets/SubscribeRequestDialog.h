#pragma once

#include <QDialog>

class QPlainTextEdit;

// Asks a contact for authorisation. The message field is hidden when the
// dialog is built.
class SubscribeRequestDialog : public QDialog
{
    Q_OBJECT

public:
    static constexpr int kMaxMessageLength = 1000;

    explicit SubscribeRequestDialog(QWidget *parent = nullptr);

    QString message() const;

private:
    void onMessageChanged();

    QPlainTextEdit *m_message = nullptr;
};
