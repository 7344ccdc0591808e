#pragma once

#include <QDateTime>
#include <QVariant>

class QWidget;
class RecordRelay;

// One item of a conversation's history. The history model owns the records;
// a record never owns the row widgets it builds, and every row widget is
// deleted before its record.
class BaseMessage
{
public:
    enum Kind { System = 1, User = 2, Unknown = 3 };

    virtual ~BaseMessage();

    // A new parentless row widget built from the record's current state; the
    // caller owns it. May be called any number of times.
    virtual QWidget *createWidget() = 0;

    // The object through which a working record (file, self-destructing text)
    // reports; null for the others.
    virtual RecordRelay *relay() { return nullptr; }

    Kind kind() const { return m_kind; }
    int id() const { return m_id; }
    QDateTime time() const { return m_time; }
    void setTime(const QDateTime &time) { m_time = time; }
    QVariant info() const { return m_info; }
    // A new payload may change the row's size: the measured height is dropped.
    void setInfo(const QVariant &info)
    {
        m_info = info;
        m_cachedWidth = -1;
    }

    // Height of the record's widget when laid out at `width`, as last measured
    // by the history view; -1 when not measured at that width.
    int cachedHeight(int width) const { return width == m_cachedWidth ? m_cachedHeight : -1; }
    void setCachedHeight(int width, int height) const
    {
        m_cachedWidth = width;
        m_cachedHeight = height;
    }

protected:
    BaseMessage(Kind kind, int id, const QDateTime &time, const QVariant &info);

private:
    Kind m_kind;
    int m_id;
    QDateTime m_time;
    QVariant m_info;
    mutable int m_cachedWidth = -1;
    mutable int m_cachedHeight = -1;

    Q_DISABLE_COPY(BaseMessage)
};

Q_DECLARE_METATYPE(BaseMessage *)
Q_DECLARE_METATYPE(QVector<BaseMessage *>)

namespace Messages {
// Registers the record and payload metatypes. Idempotent.
void registerMetaTypes();
} // namespace Messages
