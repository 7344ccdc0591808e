/*
 * Draws a fixed caption between two horizontal lines. The text is static, so it can be had without
 * a record.
 */
#include "SystemNewMessagesMessage.h"

#include "SystemRowParts.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>

SystemNewMessagesMessage::SystemNewMessagesMessage(const QDateTime &time)
    : BaseSystemMessage(BaseSystemMessage::NewMessages, 0, time, QVariant())
{
}

QString SystemNewMessagesMessage::text()
{
    return QObject::tr("Новые сообщения");
}

QWidget *SystemNewMessagesMessage::createWidget()
{
    auto *row = new QWidget;
    row->setObjectName(QStringLiteral("systemNewMessagesWidget"));
    auto *layout = new QHBoxLayout(row);
    auto *left = new QFrame;
    left->setFrameShape(QFrame::HLine);
    auto *right = new QFrame;
    right->setFrameShape(QFrame::HLine);
    layout->addWidget(left);
    // compactLabel() gives the label a Maximum width policy, so spare width goes to the two frames
    // and the caption stays between them.
    layout->addWidget(SystemRowParts::compactLabel(text()));
    layout->addWidget(right);
    return row;
}
