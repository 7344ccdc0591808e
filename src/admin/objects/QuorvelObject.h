/*
 * Holds the id and name shared by server objects; setName signals a change, while setId and the
 * store methods do not.
 */
#pragma once

#include "IJsonble.h"
#include "NotEmptyString.h"

#include <QObject>

namespace logic {

// A server object with an id and a display name.
class QuorvelObject : public QObject, public IJsonble
{
    Q_OBJECT
    Q_PROPERTY(NotEmptyString name READ name WRITE setName NOTIFY nameChanged)

public:
    explicit QuorvelObject(QObject *parent = nullptr);

    // An id of 0 passes; subclasses such as Invite replace this test.
    virtual bool isValid() const { return m_id >= 0 && !m_name.isEmpty(); }

    int id() const { return m_id; }
    NotEmptyString name() const { return m_name; }

    // Compares ids only, so two objects of different classes with the same id are equal.
    bool operator==(const QuorvelObject &other) const { return m_id == other.m_id; }
    bool operator!=(const QuorvelObject &other) const { return m_id != other.m_id; }

public slots:
    void setId(int id) { m_id = id; }
    void setName(NotEmptyString name);

signals:
    void nameChanged(NotEmptyString name);

protected:
    // Readers change the fields without signals.
    void storeName(const QString &text) { m_name = text; }
    void storeNameWithMinimum(const QString &text, int minLength)
    {
        m_name = NotEmptyString(text, minLength);
    }

    int m_id = 0;
    NotEmptyString m_name;
};

} // namespace logic
