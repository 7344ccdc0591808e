/*
 * Asks for consent to send an authorization request: the buttons end it as accepted or rejected,
 * and message() reads the text field. Each change of that text runs onMessageChanged, which cuts
 * it to the limit and warns.
 */
#include "SubscribeRequestDialog.h"

#include "TextLimit.h"
#include "UserPrompt.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

SubscribeRequestDialog::SubscribeRequestDialog(QWidget *parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("SubscribeRequestDialog"));
    setWindowTitle(tr("Запрос авторизации"));

    auto *layout = new QVBoxLayout(this);
    auto *label = new QLabel(tr("Запрос на авторизацию контакта"), this);
    label->setObjectName(QStringLiteral("label"));
    layout->addWidget(label);

    m_message = new QPlainTextEdit(this);
    m_message->setObjectName(QStringLiteral("message"));
    layout->addWidget(m_message);
    // Starts hidden and takes no room in the layout, which leaves a plain question with two
    // buttons.
    m_message->hide();

    auto *buttons = new QHBoxLayout();
    auto *cancel = new QPushButton(tr("Отмена"), this);
    cancel->setObjectName(QStringLiteral("cancelButton"));
    auto *send = new QPushButton(tr("Отправить"), this);
    send->setObjectName(QStringLiteral("sendButton"));
    // Enter presses this button unless another button has the focus; in the message field it
    // starts a new line.
    send->setDefault(true);
    buttons->addStretch();
    buttons->addWidget(cancel);
    buttons->addWidget(send);
    layout->addLayout(buttons);

    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(send, &QPushButton::clicked, this, &QDialog::accept);
    connect(m_message, &QPlainTextEdit::textChanged, this, &SubscribeRequestDialog::onMessageChanged);
}

QString SubscribeRequestDialog::message() const
{
    return m_message->toPlainText();
}

void SubscribeRequestDialog::onMessageChanged()
{
    const QString text = m_message->toPlainText();
    // A text of exactly the limit passes. The length counts UTF-16 units, so an emoji may count as
    // two.
    if (text.size() <= kMaxMessageLength)
        return;
    // Replacing the text emits textChanged and enters this slot again; the inner call returns at
    // the check above once the text fits.
    m_message->setPlainText(TextLimit::truncated(text, kMaxMessageLength));
    // setPlainText leaves the cursor at the start, where further typing would land in front of the
    // text.
    m_message->moveCursor(QTextCursor::End);
    UserPrompt::warning(this, tr("Запрос авторизации"),
                        tr("Сообщение не может быть длиннее %1 символов").arg(kMaxMessageLength));
}

#include "moc_SubscribeRequestDialog.cpp"
