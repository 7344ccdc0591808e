/*
 * Turns the "keys" value of an event into versions with wrapped copies, narrows them to those
 * worth unwrapping, and merges the unwrapped results into a conversation's record. chosen() and
 * merge() are the two halves around the unwrapping: a caller may unwrap elsewhere in between,
 * while applyToDialog() and applyToChat() do all of it in one call. Lists of copies and lists of
 * keys are matched by position throughout, so neither may be reordered or filtered alone. An empty
 * key stands for a copy that did not unwrap.
 */
#include "ReceivedGroupKeys.h"

#include "Json.h"
#include "ZK_Chat.h"
#include "ZK_Crypt.h"
#include "ZK_User.h"
#include "conversations_host_logging.h"

#include <QCryptographicHash>
#include <QJsonArray>
#include <QJsonObject>
#include <QSet>

#include <algorithm>

namespace Json = QuorvelCommon::Json;

namespace {

// An entry that is not an object reads as an empty one, so its fields are converted from undefined
// values rather than rejected here.
ReceivedGroupKeys::Carried carriedEntry(int version, const QJsonValue &entry)
{
    const QJsonObject object = entry.toObject();
    return {version, Json::toDateTime(object.value(QLatin1String("date"))),
            Json::toString(object.value(QLatin1String("key"))).toLocal8Bit()};
}

// The newest versions when there are more than one event may unwrap.
QList<ReceivedGroupKeys::Carried> bounded(QList<ReceivedGroupKeys::Carried> list, int conversationId)
{
    // The list must be in ascending order, since the excess is cut from the front. With a bound of
    // 3, versions 1 to 5 give an excess of 2, and 3, 4 and 5 remain.
    const int excess = list.size() - ReceivedGroupKeys::kMaxUnwrapsPerEvent;
    if (excess > 0) {
        qCWarning(lcConversationHost) << "a hand-over of" << list.size() << "key versions for conversation"
                                      << conversationId << "- the" << excess << "oldest are not unwrapped";
        list.erase(list.begin(), list.begin() + excess);
    }
    return list;
}

// Unwraps in the calling thread and appends one result per entry, failures included, which keeps
// the positions aligned.
QVector<QByteArray> unwrappedHere(const QList<ReceivedGroupKeys::Carried> &carried, const ZK_Crypt &crypt)
{
    QVector<QByteArray> keys;
    keys.reserve(carried.size());
    for (const ReceivedGroupKeys::Carried &entry : carried)
        keys.append(crypt.decodeGroupKey(entry.wrapped));
    return keys;
}

bool applyTo(ZKBaseChat *record, const QJsonObject &event, const ZK_Crypt &crypt, bool arrayForm)
{
    if (!record)
        return false;
    // An empty set of failures is passed, so this path tries a copy again each time it is handed
    // over.
    const QList<ReceivedGroupKeys::Carried> wanted = ReceivedGroupKeys::chosen(
        event.value(QLatin1String("keys")), arrayForm, *record, ReceivedGroupKeys::FailedCopies());
    return ReceivedGroupKeys::merge(*record, wanted, unwrappedHere(wanted, crypt));
}

// A digest takes 32 bytes whatever the length of the copy.
QByteArray digestOf(const QByteArray &wrapped)
{
    return QCryptographicHash::hash(wrapped, QCryptographicHash::Sha256);
}

} // namespace

// Reads every entry without looking at a record or a bound. Anything that is neither a filled
// object nor, where allowed, an array gives an empty list.
QList<ReceivedGroupKeys::Carried> ReceivedGroupKeys::carried(const QJsonValue &keys, bool arrayForm)
{
    QList<Carried> list;
    const QJsonObject object = keys.toObject();
    if (!object.isEmpty()) {
        for (auto it = object.constBegin(); it != object.constEnd(); ++it) {
            const std::optional<int> version = Json::versionFromText(it.key());
            if (!version) {
                qCWarning(lcConversationHost) << "handed-over key with the version" << it.key() << "skipped";
                continue;
            }
            list.append(carriedEntry(*version, it.value()));
        }
        // The object yields its names in text order, where "10" comes before "2", so the versions
        // are sorted as numbers.
        std::sort(list.begin(), list.end(),
                  [](const Carried &a, const Carried &b) { return a.version < b.version; });
    } else if (arrayForm) {
        // In the array form the place is the version: the first entry is version 0.
        const QJsonArray array = keys.toArray();
        for (int version = 0; version < array.size(); ++version)
            list.append(carriedEntry(version, array.at(version)));
    }
    return list;
}

bool ReceivedGroupKeys::FailedCopies::contains(int version, const QByteArray &wrapped) const
{
    // Version and digest must both match, so a different copy of a version that failed is still
    // tried.
    return m_digests.contains(version, digestOf(wrapped));
}

void ReceivedGroupKeys::FailedCopies::add(int version, const QByteArray &wrapped)
{
    // Once the set is full, further failures are not remembered and their copies may be tried
    // again; what is already in it stays.
    if (m_digests.size() >= kMaxRemembered || contains(version, wrapped))
        return;
    m_digests.insert(version, digestOf(wrapped));
}

// Works from the names first and reads an entry's contents only once its version is neither held,
// taken nor over the bound, so a large event costs little more than sorting. Going from the newest
// down means the bound cuts off the oldest. With version 3 held and a bound of 2, versions 1 to 4
// are visited as 4, 3, 2, 1: 4 is taken, 3 skipped as held, 2 taken and 1 left out, and the result
// is 2, 4.
QList<ReceivedGroupKeys::Carried> ReceivedGroupKeys::chosen(const QJsonValue &keys, bool arrayForm,
                                                            const ZKBaseChat &record,
                                                            const FailedCopies &failed)
{
    // The versions, from the names alone (or the places in an array).
    struct Named
    {
        int version;
        // The place in the object or array, needed to find the entry again after sorting.
        int index;
    };
    QVector<Named> named;
    const QJsonObject object = keys.toObject();
    // The array is read only when there is no filled object, so at most one of the two has
    // entries.
    const QJsonArray array = object.isEmpty() && arrayForm ? keys.toArray() : QJsonArray();
    if (!object.isEmpty()) {
        named.reserve(object.size());
        int index = 0;
        int unnamed = 0;
        // The index advances past unnamed entries as well, because it must stay the true place in
        // the object.
        for (auto it = object.constBegin(); it != object.constEnd(); ++it, ++index) {
            if (const std::optional<int> version = Json::versionFromText(it.key()))
                named.append({*version, index});
            else
                ++unnamed;
        }
        if (unnamed > 0)
            qCWarning(lcConversationHost) << "a hand-over for conversation" << record.id() << "carries"
                                          << unnamed << "entries without a version; skipped";
    } else {
        named.reserve(array.size());
        for (int version = 0; version < array.size(); ++version)
            named.append({version, version});
    }
    // Newest first; of two entries naming one version, the first.
    std::stable_sort(named.begin(), named.end(),
                     [](const Named &a, const Named &b) { return a.version > b.version; });

    const ZKBaseChat::KeyTable &held = record.groupKeys();
    QList<Carried> wanted;
    QSet<int> taken;
    int heldCount = 0;
    int failedBefore = 0;
    int beyond = 0;
    for (const Named &entry : qAsConst(named)) {
        // A version held with a valid key keeps it: unwrapping another is waste.
        if (held.value(entry.version).valid) {
            ++heldCount;
            continue;
        }
        if (taken.contains(entry.version))
            continue;
        // Only copies accepted so far count towards the bound; held versions and copies that
        // failed before use up none of it.
        if (wanted.size() >= kMaxUnwrapsPerEvent) {
            ++beyond;
            continue;
        }
        const QJsonValue value
            = object.isEmpty() ? array.at(entry.index) : (object.constBegin() + entry.index).value();
        Carried carried = carriedEntry(entry.version, value);
        if (failed.contains(carried.version, carried.wrapped)) {
            ++failedBefore;
            continue;
        }
        // Marked only after the check for earlier failures, so a second entry for the same version
        // still gets its chance when the first is a known failure.
        taken.insert(entry.version);
        wanted.append(std::move(carried));
    }
    if (heldCount > 0)
        qCInfo(lcConversationHost) << "a hand-over for conversation" << record.id() << "carries" << heldCount
                                   << "versions held already; they stay as they are";
    if (failedBefore > 0)
        qCInfo(lcConversationHost) << "a hand-over for conversation" << record.id() << "carries"
                                   << failedBefore << "copies that did not unwrap before; not tried again";
    if (beyond > 0)
        qCWarning(lcConversationHost) << "a hand-over of" << named.size() << "key versions for conversation"
                                      << record.id() << "- the" << beyond << "oldest are not unwrapped";
    // Back to ascending order, the same as carried() gives.
    std::reverse(wanted.begin(), wanted.end());
    return wanted;
}

// Filters a list already read by carried(). The order is kept, which bounded() relies on to drop
// the oldest.
QList<ReceivedGroupKeys::Carried> ReceivedGroupKeys::worthUnwrapping(const QList<Carried> &carried,
                                                                     const ZKBaseChat &record)
{
    QList<Carried> wanted;
    int held = 0;
    for (const Carried &entry : carried) {
        // A version held with a valid key keeps it: unwrapping another is waste.
        if (record.groupKeys().value(entry.version).valid)
            ++held;
        else
            wanted.append(entry);
    }
    if (held > 0)
        qCInfo(lcConversationHost) << "a hand-over for conversation" << record.id() << "carries" << held
                                   << "versions held already; they stay as they are";
    return bounded(wanted, record.id());
}

// Expects keys in the order of carried; entries beyond the shorter list are ignored. Copies that
// did not unwrap stay out of the table, so the record sees only valid keys. The result is true
// when the record reports at least one version merged.
bool ReceivedGroupKeys::merge(ZKBaseChat &record, const QList<Carried> &carried,
                              const QVector<QByteArray> &keys)
{
    ZKBaseChat::KeyTable table;
    for (int i = 0; i < carried.size() && i < keys.size(); ++i) {
        if (keys.at(i).isEmpty()) {
            qCInfo(lcConversationHost) << "handed-over key version" << carried.at(i).version
                                       << "for conversation" << record.id() << "does not unwrap";
            continue;
        }
        table.insert(carried.at(i).version, {carried.at(i).date, true, keys.at(i)});
    }
    return record.mergeGroupKeys(table) > 0;
}

// Builds a table without a record to compare with, so nothing is skipped as held, and the 0 only
// fills the conversation's place in the log. Unlike merge(), it keeps versions that did not
// unwrap, marked as not valid.
ZKBaseChat::KeyTable ReceivedGroupKeys::read(const QJsonValue &keys, const ZK_Crypt &crypt, bool arrayForm)
{
    const QList<Carried> list = bounded(carried(keys, arrayForm), 0);
    const QVector<QByteArray> unwrapped = unwrappedHere(list, crypt);
    ZKBaseChat::KeyTable table;
    for (int i = 0; i < list.size(); ++i)
        table.insert(list.at(i).version, {list.at(i).date, !unwrapped.at(i).isEmpty(), unwrapped.at(i)});
    return table;
}

bool ReceivedGroupKeys::applyToDialog(ZK_User *contact, const QJsonObject &event, const ZK_Crypt &crypt)
{
    // A dialog's keys may come as an object or as an array; a chat's are read from an object only.
    return applyTo(contact, event, crypt, true);
}

bool ReceivedGroupKeys::applyToChat(ZK_Chat *chat, const QJsonObject &event, const ZK_Crypt &crypt)
{
    return applyTo(chat, event, crypt, false);
}
