#pragma once

#include "BaseUserMessage.h"

#include <QCoreApplication>
#include <QString>
#include <QStringList>

class BaseMessage;
class QWidget;

// What assistive tools say of one history record: the sentence a screen
// reader reads for it (author, time, text and, for own texts, whether the
// server has it and whether it was read) and the answers its row offers as
// buttons, in the row's order. It says what the row shows a sighted reader,
// in the interface language.
class MessageSpeech
{
    Q_DECLARE_TR_FUNCTIONS(MessageSpeech)

public:
    struct Spoken
    {
        QString name;
        // The texts of the row's buttons (the answers to a request, "show").
        QStringList answers;
    };

    // ownId: the signed-in user's id (own texts are said as the user's own).
    static Spoken describe(BaseMessage *record, int ownId);
    // What the read mark of an own text says.
    static QString readStateText(BaseUserMessage::ReadState state);
    // The notice of a message that has just arrived in the open conversation.
    static QString arrivalNotice(BaseMessage *record, int ownId);
    // The texts and the buttons a built row widget shows, in its order.
    static Spoken fromRow(QWidget *row);
    // The message's author as said: "you" for the signed-in user.
    static QString authorOf(const BaseUserMessage *message, int ownId);
};
