/*
 * Builds the row for an authorisation request: one line when the user sent it, otherwise a text
 * with accept and reject buttons while the request is active. The state lives in info() as a
 * SubscribeRequestInfo, so a row built again after an answer comes without buttons. An answer is
 * stored first, then signalled through the row, and the buttons go last.
 */
#include "SystemSubscribeRequestMessage.h"

#include "MessageWidget.h"
#include "QZKLabel.h"
#include "SystemRowParts.h"
#include "WrappingLabel.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QSpacerItem>
#include <QVBoxLayout>

#include <memory>

SystemSubscribeRequestMessage::SystemSubscribeRequestMessage(int id, const QDateTime &time, bool isMine)
    : BaseSystemMessage(BaseSystemMessage::SubscribeRequest, id, time,
                        QVariant::fromValue(SubscribeRequestInfo {isMine, true}))
{
}

SystemSubscribeRequestMessage::SubscribeRequestInfo SystemSubscribeRequestMessage::requestInfo() const
{
    // A value of another type gives the defaults, and with isMine true createWidget() shows the
    // sent line without buttons.
    const QVariant value = info();
    return value.canConvert<SubscribeRequestInfo>() ? value.value<SubscribeRequestInfo>()
                                                    : SubscribeRequestInfo();
}

QWidget *SystemSubscribeRequestMessage::createWidget()
{
    const SubscribeRequestInfo request = requestInfo();
    if (request.isMine)
        return SystemRowParts::textRow(QObject::tr("Вы отправили запрос на авторизацию."));

    auto *row = new MessageWidget;
    auto *layout = new QVBoxLayout(row);
    // One line where there is room; large text in a narrow history goes on
    // over more lines.
    auto *text = new WrappingLabel(QObject::tr("Запрос на авторизацию контакта."));
    text->setAlignment(Qt::AlignCenter);
    text->setTextInteractionFlags(Qt::NoTextInteraction);
    layout->addWidget(text);
    if (!request.isActive)
        return row;

    auto *buttons = new QHBoxLayout;
    auto *accept = SystemRowParts::button(QObject::tr("Авторизовать"), QStringLiteral("acceptButton"));
    auto *reject = SystemRowParts::button(QObject::tr("Отклонить"), QStringLiteral("rejectButton"));
    buttons->addItem(new QSpacerItem(99999, 1, QSizePolicy::Minimum, QSizePolicy::Minimum));
    buttons->addWidget(accept);
    buttons->addWidget(reject);
    buttons->addItem(new QSpacerItem(99999, 1, QSizePolicy::Minimum, QSizePolicy::Minimum));
    layout->addLayout(buttons);

    // Shared by the copies of settle in the two connections: the first click settles the request,
    // a further one does nothing.
    auto done = std::make_shared<bool>(false);
    auto settle = [this, row, layout, buttons, done](bool accepted) {
        if (*done)
            return;
        *done = true;
        SubscribeRequestInfo state = requestInfo();
        state.isActive = false;
        // Stored before the signal, so a slot that builds the row anew finds the request inactive.
        setInfo(QVariant::fromValue(state));
        // A slot may delete the row, and its layouts with it; the guard is null then and they are
        // left alone.
        QPointer<MessageWidget> guard(row);
        if (accepted)
            Q_EMIT row->subscribeAccepted();
        else
            Q_EMIT row->subscribeCanceled();
        if (!guard)
            return;
        SystemRowParts::dropButtonLayout(layout, buttons);
        Q_EMIT row->updateLayout();
    };
    QObject::connect(accept, &QZKLabel::clicked, row, [settle] { settle(true); });
    QObject::connect(reject, &QZKLabel::clicked, row, [settle] { settle(false); });
    return row;
}
