/*
 * Shows a request for access to the history as a plain notice when it is the user's own, else as a
 * text that may carry two buttons to answer it. The state lives in the base record's payload: the
 * first click writes isActive = false back into it, so a widget built later from the same record
 * comes without buttons.
 */
#include "SystemGkRequestMessage.h"

#include "MessageWidget.h"
#include "QZKLabel.h"
#include "SystemRowParts.h"
#include "WrappingLabel.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QVBoxLayout>

#include <memory>

SystemGkRequestMessage::SystemGkRequestMessage(int id, const QDateTime &time, bool isMine, bool canSend,
                                               int userId, const QString &userName)
    : BaseSystemMessage(BaseSystemMessage::GkRequest, id, time,
                        QVariant::fromValue(GkRequestInfo {isMine, canSend, userId, userName, true}))
{
}

SystemGkRequestMessage::GkRequestInfo SystemGkRequestMessage::requestInfo() const
{
    const QVariant value = info();
    // A payload of another type reads as the defaults, where isMine is true: createWidget() then
    // gives the plain notice.
    return value.canConvert<GkRequestInfo>() ? value.value<GkRequestInfo>() : GkRequestInfo();
}

QWidget *SystemGkRequestMessage::createWidget()
{
    const GkRequestInfo request = requestInfo();
    if (request.isMine)
        return SystemRowParts::textRow(QObject::tr("Вы запросили доступ к истории переписки."));

    auto *row = new MessageWidget;
    auto *layout = new QVBoxLayout(row);
    // One line where there is room; large text in a narrow history goes on
    // over more lines.
    auto *text = new WrappingLabel(request.userName + QObject::tr(" запросил доступ к истории переписки."));
    text->setTextFormat(Qt::PlainText);
    text->setAlignment(Qt::AlignCenter);
    text->setTextInteractionFlags(Qt::NoTextInteraction);
    layout->addWidget(text);
    if (!(request.canSend && request.isActive))
        return row;

    auto *send = SystemRowParts::button(QObject::tr("Отправить ключи"), QStringLiteral("acceptButton"));
    auto *reject = SystemRowParts::button(QObject::tr("Отклонить запрос"), QStringLiteral("rejectButton"));
    QLayout *buttons = SystemRowParts::besideOrAbove({send, reject});
    layout->addLayout(buttons);

    // The row writes into its record only while the record exists: the row
    // is always deleted before it.
    auto done = std::make_shared<bool>(false);
    // Both buttons share one flag, so a second click on either does nothing, even while the
    // dropped buttons still wait for their deferred deletion.
    auto settle = [this, row, layout, buttons, done](bool sent) {
        if (*done)
            return;
        *done = true;
        // The payload is a value, so it is copied, changed and stored whole. This comes before the
        // signal: a slot that reads the record again finds the request already settled.
        GkRequestInfo state = requestInfo();
        state.isActive = false;
        setInfo(QVariant::fromValue(state));
        // A slot of sendGk may delete the row. The guard is null then, and the layouts, which went
        // with the row, must not be touched.
        QPointer<MessageWidget> guard(row);
        if (sent)
            Q_EMIT row->sendGk(state.userId);
        if (!guard)
            return;
        SystemRowParts::dropButtonLayout(layout, buttons);
        Q_EMIT row->updateLayout();
    };
    QObject::connect(send, &QZKLabel::clicked, row, [settle] { settle(true); });
    QObject::connect(reject, &QZKLabel::clicked, row, [settle] { settle(false); });
    return row;
}
