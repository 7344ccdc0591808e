#pragma once

#include "ChatModel.h"
#include "UserSimpleMessage.h"

#include <QStringList>

// The texts of the plain messages a history model holds, oldest first.
inline QStringList plainTextsOf(const ChatModel *model)
{
    QStringList texts;
    for (int row = 0; row < model->rowCount(); ++row) {
        for (const BaseMessage *message : model->messagesAt(row)) {
            if (const auto *text = dynamic_cast<const UserSimpleMessage *>(message))
                texts << text->text();
        }
    }
    return texts;
}
