/*
 * Shows that a message could not be decrypted, with a button to request the keys for as long as
 * info() holds true. A click clears that flag before requestGk() is emitted, so a row built again
 * has no button.
 */
#include "SystemUndecryptedMessage.h"

#include "MessageWidget.h"
#include "QZKLabel.h"
#include "SystemRowParts.h"
#include "WrappingLabel.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QVBoxLayout>

SystemUndecryptedMessage::SystemUndecryptedMessage(int id, const QDateTime &time)
    : BaseSystemMessage(BaseSystemMessage::Undecrypted, id, time, true)
{
}

QWidget *SystemUndecryptedMessage::createWidget()
{
    auto *row = new MessageWidget;
    auto *layout = new QVBoxLayout(row);
    // One line where there is room; large text in a narrow history goes on
    // over more lines.
    auto *text = new WrappingLabel(QObject::tr("Невозможно расшифровать сообщение."));
    text->setAlignment(Qt::AlignCenter);
    layout->addWidget(text);
    if (!info().toBool())
        return row;

    auto *buttons = new QHBoxLayout;
    auto *request = SystemRowParts::button(QObject::tr("Запросить ключи"), QStringLiteral("acceptButton"));
    buttons->addWidget(request, 0, Qt::AlignHCenter);
    layout->addLayout(buttons);
    QObject::connect(request, &QZKLabel::clicked, row, [this, row, layout, buttons] {
        // Another row built earlier from the same record may still show its button; the stored
        // flag keeps it from asking again.
        if (!info().toBool())
            return;
        setInfo(false);
        // Null once a slot has deleted the row; its layouts are gone then too.
        QPointer<MessageWidget> guard(row);
        Q_EMIT row->requestGk();
        if (!guard)
            return;
        SystemRowParts::dropButtonLayout(layout, buttons);
        Q_EMIT row->updateLayout();
    });
    return row;
}
