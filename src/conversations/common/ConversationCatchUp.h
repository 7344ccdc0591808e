#pragma once

// The steps of a conversation pane (dialog or group chat) through a lost
// server link and back, the same for both: the pane keeps its own logging and
// says how to ask for pages and hand on events.

#include "ConversationSync.h"

#include <QVector>

#include <functional>

class BaseMessage;
class ChatModel;
class QJsonArray;
class QJsonObject;
class ZKTextEdit;

namespace ConversationCatchUp {

// The link is lost: what was asked for on it never comes, so the loading row
// goes. True when the older page is to be asked for again once the link is back.
bool loseLink(ConversationSync &sync, ChatModel &model, int newestShownId);

// The link is back. olderWanted: the older page lost with the link is asked
// for again through askOlder. True when the refresh of what came meanwhile has
// begun (the caller asks for its newest page); otherwise the events held
// meanwhile have been handed to deliver, oldest first.
bool restoreLink(ConversationSync &sync, bool olderWanted, const std::function<void()> &askOlder,
                 const std::function<void(ConversationSync::HeldEvent &)> &deliver);

// Own texts the server holds take the place of their rows: each is made by
// convert (skipped when it gives nothing), handed to shown, then put in.
void replaceConfirmed(ConversationSync &sync, ChatModel &model,
                      const std::function<BaseMessage *(const QJsonObject &)> &convert,
                      const std::function<void(BaseMessage *)> &shown);

// Own texts still pending that a page holds (it may come before their echoes)
// take the place of their rows: each record is handed to shown, then put in.
// Returns the page's other records, in their order.
QVector<BaseMessage *> settleOwnTexts(ConversationSync &sync, ChatModel &model, const QJsonArray &page,
                                      int ownId, const QVector<BaseMessage *> &records,
                                      const std::function<void(BaseMessage *)> &shown);

// Texts the server never stored go back to the editor, after what is typed
// there, and their rows go: nothing vanishes. lost is told of each first.
void returnLostTexts(ConversationSync &sync, ChatModel &model, ZKTextEdit &editor,
                     const std::function<void()> &lost);

// A live message older than the oldest one read from the server, while older
// pages remain, comes with one of those pages in its place: it is not added
// at the bottom.
bool comesWithOlderPage(const ChatModel &model, const QString &oldestReadId, int id);

} // namespace ConversationCatchUp
