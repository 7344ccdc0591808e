/*
 * Keeps timed mutes per conversation, plus one for everything, and answers whether a record is
 * silenced now. The rules sit in one map from a text key to an end time, where an invalid time
 * means no end. Changes go through set(), drop() or the expiry timer, which prune ended rules,
 * save the rest and emit changed(). Queries compare with the clock themselves, so they do not
 * depend on the timer having fired.
 */
#include "QuietRules.h"

#include "ContactList.h"
#include "ZKBaseChat.h"
#include "ZK_Chat.h"
#include "ZK_User.h"
#include "contacts_logging.h"

#include <algorithm>

namespace {

const QString kAll = QStringLiteral("all");
// The longest wait a timer takes; a later end is looked at again then.
constexpr qint64 kLongestWaitMs = 24LL * 3600 * 1000;

} // namespace

QuietRules::QuietRules(QObject *parent)
    : QObject(parent)
{
    m_expiry.setSingleShot(true);
    connect(&m_expiry, &QTimer::timeout, this, &QuietRules::expireAndTell);
}

void QuietRules::expireAndTell()
{
    // Comparing sizes is enough because expire() only removes rules. A wake-up at the 24-hour cap
    // may remove nothing; then there is no save or signal, and expire() has already set the next
    // wait.
    const int before = m_rules.size();
    expire();
    if (m_rules.size() != before) {
        save();
        emit changed();
    }
}

void QuietRules::setStore(std::function<QStringList()> load, std::function<void(const QStringList &)> save)
{
    m_load = std::move(load);
    m_save = std::move(save);
    m_rules.clear();
    const QStringList stored = m_load ? m_load() : QStringList();
    for (const QString &entry : stored) {
        const int equals = entry.indexOf(QLatin1Char('='));
        bool ok = false;
        // "chat:12=0" gives end 0, a mute without end. With no "=" or nothing before it, ok stays
        // false and the entry is skipped below.
        const qint64 end = equals > 0 ? entry.mid(equals + 1).toLongLong(&ok) : 0;
        const QString key = entry.left(equals);
        const bool known
            = key == kAll || key.startsWith(QLatin1String("chat:")) || key.startsWith(QLatin1String("user:"));
        if (!ok || end < 0 || !known) {
            qCWarning(lcContacts) << "quiet rule not understood, ignored:" << entry;
            continue;
        }
        m_rules.insert(key, end == 0 ? QDateTime() : QDateTime::fromMSecsSinceEpoch(end, Qt::UTC));
    }
    // Rules that ended while stored go now, and the timer is set for the nearest end left.
    expire();
    emit changed();
}

void QuietRules::setClock(std::function<QDateTime()> now)
{
    m_now = std::move(now);
    // Ends are judged against the new clock at once, as the running timer was set by the old one.
    expireAndTell();
}

QDateTime QuietRules::now() const
{
    return m_now ? m_now() : QDateTime::currentDateTimeUtc();
}

QString QuietRules::keyOf(const ZKBaseChat *record)
{
    if (qobject_cast<const ZK_Chat *>(record))
        return QStringLiteral("chat:%1").arg(record->id());
    if (qobject_cast<const ZK_User *>(record))
        return QStringLiteral("user:%1").arg(record->id());
    // A null record or another kind gets an empty key, which set() ignores and drop() does not
    // find.
    return QString();
}

bool QuietRules::holds(const QString &key) const
{
    const auto rule = m_rules.constFind(key);
    return rule != m_rules.constEnd() && (!rule->isValid() || *rule > now());
}

void QuietRules::set(const QString &key, Span span)
{
    if (key.isEmpty())
        return;
    // Any other span leaves the end invalid, so the rule lasts until it is dropped. Setting a key
    // again replaces its earlier end.
    QDateTime end;
    if (span == Span::Hour)
        end = now().addSecs(3600);
    else if (span == Span::EightHours)
        end = now().addSecs(8 * 3600);
    m_rules.insert(key, end);
    // Needed even when nothing has ended: the new rule may be the next to end, so the timer must
    // be set again.
    expire();
    save();
    emit changed();
}

void QuietRules::drop(const QString &key)
{
    if (m_rules.remove(key) == 0)
        return;
    expire();
    save();
    emit changed();
}

void QuietRules::mute(const ZKBaseChat *record, Span span)
{
    set(keyOf(record), span);
}

void QuietRules::unmute(const ZKBaseChat *record)
{
    drop(keyOf(record));
}

bool QuietRules::isMuted(const ZKBaseChat *record) const
{
    return record && holds(keyOf(record));
}

QDateTime QuietRules::mutedUntil(const ZKBaseChat *record) const
{
    return isMuted(record) ? m_rules.value(keyOf(record)) : QDateTime();
}

void QuietRules::startDoNotDisturb(Span span)
{
    set(kAll, span);
}

void QuietRules::endDoNotDisturb()
{
    drop(kAll);
}

bool QuietRules::doNotDisturb() const
{
    return holds(kAll);
}

QDateTime QuietRules::doNotDisturbUntil() const
{
    return doNotDisturb() ? m_rules.value(kAll) : QDateTime();
}

bool QuietRules::silences(const ZKBaseChat *record) const
{
    return doNotDisturb() || isMuted(record);
}

int QuietRules::audibleUnread(int total, const ContactList &store) const
{
    // Do not disturb comes before the per-record sums, so it hides mentions too.
    if (doNotDisturb() || total <= 0)
        return doNotDisturb() ? 0 : total;
    // A muted conversation's mentions of the user still count.
    qint64 muted = 0;
    // With a total of 10 and one muted contact holding 6 unread, 2 of them mentions, 4 are taken
    // off and 6 remain.
    for (const ZK_User *user : store.contacts())
        if (isMuted(user))
            muted += user->unreadCount() - user->unreadMentions();
    for (const ZK_Chat *chat : store.chats())
        if (isMuted(chat))
            muted += chat->unreadCount() - chat->unreadMentions();
    // The total comes from the caller and may be lower than what the records add up to, so the
    // result stops at 0.
    return int(std::max<qint64>(0, total - muted));
}

void QuietRules::expire()
{
    const QDateTime at = now();
    qint64 next = -1;
    // Erasing returns the following rule, so the iterator advances only for rules that stay.
    for (auto rule = m_rules.begin(); rule != m_rules.end();) {
        if (rule->isValid() && *rule <= at) {
            rule = m_rules.erase(rule);
            continue;
        }
        if (rule->isValid()) {
            const qint64 wait = at.msecsTo(*rule);
            next = next < 0 ? wait : std::min(next, wait);
        }
        ++rule;
    }
    if (next < 0)
        m_expiry.stop();
    else
        m_expiry.start(int(std::min(next + 1, kLongestWaitMs)));
}

void QuietRules::save()
{
    if (!m_save)
        return;
    QStringList entries;
    for (auto rule = m_rules.constBegin(); rule != m_rules.constEnd(); ++rule)
        entries.append(rule.key() + QLatin1Char('=')
                       + QString::number(rule->isValid() ? rule->toMSecsSinceEpoch() : 0));
    // Sorting makes the saved list independent of the map's iteration order.
    entries.sort();
    m_save(entries);
}

#include "moc_QuietRules.cpp"
