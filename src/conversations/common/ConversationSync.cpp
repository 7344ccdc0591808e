/*
 * Tracks page requests and unconfirmed own texts for a conversation across link losses, and works
 * out which messages a refresh must add. A loss drops the awaited pages and fixes the merge point,
 * and restore() marks the pending own texts for judgement. After startRefresh(), takeRefreshPage()
 * is fed page by page until it returns true, sorting items into confirmed own texts and missing
 * messages. The results are then taken, and finishRefresh() clears the merge point. Texts still
 * judged and unmatched come out through takeLostTexts(), which is meaningful only after the walk
 * is complete.
 */
#include "ConversationSync.h"

#include "Json.h"
#include "UserFileMessage.h"
#include "conversations_common_logging.h"

#include <QJsonDocument>

#include <algorithm>
#include <utility>

namespace {

int idOf(const QJsonObject &item)
{
    return QuorvelCommon::Json::toIdOrZero(item.value(QLatin1String("msg_id")));
}

} // namespace

// Requests are matched to answers by order alone, first asked, first answered. With nothing
// awaited, the page counts as an older one.
ConversationSync::Page ConversationSync::answered()
{
    Page page = Page::Older;
    if (!m_asked.empty()) {
        page = m_asked.front();
        m_asked.pop_front();
    }
    // Its first page came: from now on the pane holds the conversation.
    if (page == Page::Older)
        m_pageCame = true;
    return page;
}

bool ConversationSync::awaiting(Page page) const
{
    return std::find(m_asked.begin(), m_asked.end(), page) != m_asked.end();
}

bool ConversationSync::lose(int newestShownId)
{
    const bool olderLost = awaiting(Page::Older);
    m_asked.clear();
    // A refresh cut short starts over from where the first loss left off.
    if (!m_refreshing) {
        // Several losses may pass before a refresh starts; the highest shown id wins. If a refresh
        // begun at 100 is cut, the merge point stays 100, because the messages after it have not
        // been merged yet.
        m_mergeFrom = std::max(m_mergeFrom, newestShownId);
        m_catchUpDue = m_catchUpDue || m_pageCame || newestShownId > 0;
    }
    m_refreshing = false;
    m_refreshBefore = 0;
    m_missing = QJsonArray();
    m_missingIds.clear();
    // Own texts a page of the cut refresh showed stored stay confirmed: they
    // are no longer pending, and the next refresh puts them in their rows.
    m_linkUp = false;
    return olderLost;
}

void ConversationSync::restore()
{
    m_linkUp = true;
    // Only texts pending at this moment are judged. One sent later is not in the set, so
    // takeLostTexts() leaves it pending for its echo.
    for (const OwnText &text : qAsConst(m_ownTexts))
        m_judged.insert(text.localId);
}

void ConversationSync::startRefresh()
{
    m_refreshing = true;
    m_refreshBefore = 0;
    m_missing = QJsonArray();
    m_missingIds.clear();
}

// Example: with a merge point of 100 and a judged text sent after 80, the floor is 80. A page
// holding 120 to 91 collects 101 to 120 and asks before 91; a page holding 90 to 61 passes the
// floor, adds nothing to the missing items and ends the walk.
bool ConversationSync::takeRefreshPage(const QJsonArray &page, int ownId, QString *before)
{
    // Without a message shown before the loss, the walk ends at the start
    // of the conversation: an empty page.
    bool reached = page.isEmpty();
    const int floor = walkFloor();
    // Own texts an earlier page found stored (also one of a refresh cut short).
    QSet<int> confirmedIds;
    for (const QJsonObject &confirmed : qAsConst(m_confirmed))
        confirmedIds.insert(idOf(confirmed));
    int oldest = 0;
    for (const QJsonValue &value : page) {
        const QJsonObject item = value.toObject();
        const int id = idOf(item);
        if (id <= 0)
            continue;
        if (oldest == 0 || id < oldest)
            oldest = id;
        if (id <= floor)
            reached = true;
        if (QuorvelCommon::Json::toIdOrZero(item.value(QLatin1String("from"))) == ownId) {
            const QString sealed = sealedTextOf(item);
            const auto own = std::find_if(m_ownTexts.begin(), m_ownTexts.end(),
                                          [&](const OwnText &text) { return text.sealed == sealed; });
            if (own != m_ownTexts.end() && !m_confirmed.contains(own->localId)) {
                // The item is kept under the local row's id and skips the missing list, otherwise
                // the text would appear twice.
                m_confirmed.insert(own->localId, item);
                m_judged.remove(own->localId);
                m_ownTexts.erase(own);
                continue;
            }
        }
        // The merge point itself was already shown, hence the strict comparison. The two id sets
        // keep overlapping pages from adding an item again.
        if (id > m_mergeFrom && !m_missingIds.contains(id) && !confirmedIds.contains(id)) {
            m_missingIds.insert(id);
            m_missing.append(item);
        }
    }
    // Without a single usable id there is nothing to ask the next page before, so the walk ends
    // here too.
    if (reached || oldest == 0)
        return true;
    // A page that goes no further back than the one before it ends the walk:
    // the server has nothing older to give.
    if (m_refreshBefore != 0 && oldest >= m_refreshBefore) {
        qCWarning(lcConversationSync)
            << "the refresh stops at" << oldest << "short of" << floor << ": the server went no further back";
        return true;
    }
    m_refreshBefore = oldest;
    *before = QString::number(oldest);
    return false;
}

QJsonArray ConversationSync::takeMissing()
{
    QList<QJsonObject> items;
    for (const QJsonValue &value : qAsConst(m_missing))
        items.append(value.toObject());
    // Items were gathered in arrival order across pages; sorting by descending id gives the
    // newest-first order whatever order they came in.
    std::sort(items.begin(), items.end(),
              [](const QJsonObject &a, const QJsonObject &b) { return idOf(a) > idOf(b); });
    QJsonArray sorted;
    for (const QJsonObject &item : qAsConst(items))
        sorted.append(item);
    m_missing = QJsonArray();
    m_missingIds.clear();
    return sorted;
}

void ConversationSync::finishRefresh()
{
    m_catchUpDue = false;
    m_refreshing = false;
    m_refreshBefore = 0;
    // Back to zero, so that the maximum taken in lose() starts afresh at the next loss.
    m_mergeFrom = 0;
}

int ConversationSync::addOwnText(const QString &sealed, const QString &plain, int newestShownId)
{
    // The shared counter runs downwards and the value before the decrement is used, so each new
    // local row gets a lower id than the last.
    const int localId = UserFileMessage::m_userFileMsgId--;
    m_ownTexts.append({localId, sealed, plain, newestShownId});
    return localId;
}

// Unjudged texts do not lower the floor. As judged texts are confirmed, the floor can rise again
// between pages, which shortens the walk.
int ConversationSync::walkFloor() const
{
    int floor = m_mergeFrom;
    for (const OwnText &text : m_ownTexts) {
        if (m_judged.contains(text.localId))
            floor = std::min(floor, text.after);
    }
    return floor;
}

std::optional<int> ConversationSync::confirmOwnText(const QString &sealed)
{
    // The list is in sending order, so of two identical ciphertexts the earlier one is confirmed
    // first.
    const auto own = std::find_if(m_ownTexts.begin(), m_ownTexts.end(),
                                  [&](const OwnText &text) { return text.sealed == sealed; });
    if (own == m_ownTexts.end())
        return std::nullopt;
    const int localId = own->localId;
    m_judged.remove(localId);
    m_ownTexts.erase(own);
    return localId;
}

QHash<int, int> ConversationSync::confirmOwnTexts(const QJsonArray &page, int ownId)
{
    QHash<int, int> confirmed;
    if (m_ownTexts.isEmpty())
        return confirmed;
    // Pages run newest first; the same text sent twice is confirmed in the order sent.
    for (int i = page.size() - 1; i >= 0; --i) {
        const QJsonObject item = page.at(i).toObject();
        const int id = idOf(item);
        // An id already matched is skipped, so a message repeated in the page cannot use up a
        // second pending text.
        if (id <= 0 || confirmed.contains(id)
            || QuorvelCommon::Json::toIdOrZero(item.value(QLatin1String("from"))) != ownId)
            continue;
        if (const std::optional<int> local = confirmOwnText(sealedTextOf(item)))
            confirmed.insert(id, *local);
    }
    return confirmed;
}

QList<ConversationSync::OwnText> ConversationSync::takeLostTexts()
{
    QList<OwnText> lost;
    for (auto it = m_ownTexts.begin(); it != m_ownTexts.end();) {
        if (m_judged.contains(it->localId)) {
            lost.append(*it);
            it = m_ownTexts.erase(it);
        } else {
            ++it;
        }
    }
    m_judged.clear();
    return lost;
}

// Pending own texts and held events are kept, so a later echo can still find its row.
void ConversationSync::clear()
{
    m_asked.clear();
    m_catchUpDue = false;
    m_mergeFrom = 0;
    m_refreshing = false;
    m_refreshBefore = 0;
    m_missing = QJsonArray();
    m_missingIds.clear();
    m_confirmed.clear();
}

QString ConversationSync::sealedTextOf(const QJsonObject &item)
{
    const QString text = item.value(QLatin1String("msg")).toString();
    if (!text.startsWith(QLatin1Char('{')))
        return text;
    // Text that starts with a brace but does not parse as an object yields an empty envelope, and
    // the raw text is returned.
    const QJsonObject envelope = QJsonDocument::fromJson(text.toUtf8()).object();
    return envelope.contains(QLatin1String("text")) ? envelope.value(QLatin1String("text")).toString() : text;
}
