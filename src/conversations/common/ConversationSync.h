#pragma once

#include <QHash>
#include <QJsonArray>
#include <QJsonObject>
#include <QList>
#include <QSet>
#include <QString>

#include <deque>
#include <optional>

// What one conversation pane keeps to come through a lost server link: the
// history pages it asked for and has not had yet (older pages, or the newest
// pages of a refresh), whether it may ask now, the newest message it showed
// when the link went, the texts it sent that the server has not confirmed,
// and the live messages held back while a refresh is on its way. The pane
// converts and shows; this only keeps count.
//
// After the link returns the pane asks for its newest page; pages are walked
// back until they reach the newest message shown before the loss, or the
// start of the conversation when it showed none, however many pages that
// takes (the walk ends early only when the server stops going back), and what
// is missing is added in order, once, before the live messages held
// meanwhile. A pane whose first page had not come when the link went asks for
// that page again instead. An own text is confirmed by its echo or by any
// page holding the same ciphertext (a page may come before the echo). The
// walk goes back past the place of every own text still unconfirmed (the
// newest message shown when it was sent), so one goes back to the editor
// only when the server's pages show it does not hold it.
class ConversationSync
{
public:
    enum class Page { Older, Newest };
    struct OwnText
    {
        int localId = 0;
        QString sealed;
        QString plain;
        // The newest message shown when it was sent: the server numbers
        // what it stores in order, so a stored copy comes after it.
        int after = 0;
    };
    struct HeldEvent
    {
        QJsonObject event;
        bool markRead = false;
    };

    bool linkUp() const { return m_linkUp; }

    // A page request leaves (the pane asks only while the link is up).
    void asked(Page page) { m_asked.push_back(page); }
    // Which request the next page of the conversation answers.
    Page answered();
    bool awaiting(Page page) const;

    // The link went. The pages asked for are never answered; returns
    // whether an older one was among them.
    bool lose(int newestShownId);
    // The link is back: what was sent so far is judged by the refresh.
    void restore();

    // The pane held the conversation up to the loss (a page had come, or it
    // showed a message): what came since is to be fetched once the link is back.
    bool catchUpDue() const { return m_catchUpDue; }
    // A refresh: the newest shown message when the link went (0: none, so
    // everything the server holds came since).
    int mergeFrom() const { return m_mergeFrom; }
    bool refreshing() const { return m_refreshing; }
    void startRefresh();
    // One page of the refresh, newest first. True when the refresh is
    // complete; otherwise *before is the id to ask the next older page for.
    bool takeRefreshPage(const QJsonArray &page, int ownId, QString *before);
    // The items to add, newest first (as a page), and the own texts that
    // the pages confirmed (local id to item), also those a refresh cut short
    // by another loss confirmed; the refresh ends.
    QJsonArray takeMissing();
    QHash<int, QJsonObject> takeConfirmed() { return std::exchange(m_confirmed, {}); }
    void finishRefresh();

    // A text sent while newestShownId was the newest message shown: its
    // local row's id (negative, shared with local file rows).
    int addOwnText(const QString &sealed, const QString &plain, int newestShownId);
    // The echo of a text: its local row's id, and it is no longer pending.
    std::optional<int> confirmOwnText(const QString &sealed);
    // The own texts a page holds (items of ownId with the ciphertext of a
    // pending text, oldest first): message id to local row id, and they are
    // no longer pending.
    QHash<int, int> confirmOwnTexts(const QJsonArray &page, int ownId);
    // Texts sent before the refresh that it did not find: not stored.
    QList<OwnText> takeLostTexts();
    // How far back the refresh walks: to the newest message shown when the
    // link went or, further, to where an unconfirmed own text was sent.
    int walkFloor() const;
    int ownTextCount() const { return m_ownTexts.size(); }

    void hold(const QJsonObject &event, bool markRead) { m_held.append({event, markRead}); }
    QList<HeldEvent> takeHeld() { return std::exchange(m_held, {}); }

    // The conversation starts over (history cleared): nothing is awaited.
    void clear();

    // The ciphertext an item carries: "msg", or the "text" of a
    // self-destructing message's envelope.
    static QString sealedTextOf(const QJsonObject &item);

private:
    bool m_linkUp = true;
    std::deque<Page> m_asked;
    bool m_pageCame = false;
    bool m_catchUpDue = false;
    int m_mergeFrom = 0;
    bool m_refreshing = false;
    int m_refreshBefore = 0; // the id the last refresh page was asked before; 0: the newest
    QJsonArray m_missing; // newest first
    QSet<int> m_missingIds;
    QHash<int, QJsonObject> m_confirmed;
    QList<OwnText> m_ownTexts;
    QSet<int> m_judged; // local ids the current refresh decides on
    QList<HeldEvent> m_held;
};
