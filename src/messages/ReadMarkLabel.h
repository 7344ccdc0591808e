#pragma once

#include "BaseUserMessage.h"

#include <QLabel>

// The mark of an own text in its bubble: one tick once stored, two once read,
// a clock while the server has not confirmed it. The clock takes the height a
// tick takes, so the bubble does not change its height when the text is stored.
class ReadMarkLabel : public QLabel
{
    Q_OBJECT

public:
    explicit ReadMarkLabel(QWidget *parent = nullptr);

    void showState(BaseUserMessage::ReadState state);
    BaseUserMessage::ReadState state() const { return m_state; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

    static QPixmap pendingPicture();

private:
    BaseUserMessage::ReadState m_state = BaseUserMessage::Sent;
};
