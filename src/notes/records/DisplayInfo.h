#pragma once

#include "IJsonble.h"

#include <QString>

namespace logic::note {

class Key;

// A node's title and kind number, encrypted with the node's own key (the key
// it is bound to) as {"title", "type"}.
class DisplayInfo : public IJsonble
{
public:
    explicit DisplayInfo(const Key &key);
    DisplayInfo(const QJsonValue &value, const Key &key);

    DisplayInfo(const DisplayInfo &) = delete;
    // Takes the other's kind number and title; the key binding stays.
    DisplayInfo &operator=(const DisplayInfo &other);

    int type() const { return m_type; }
    void setType(int type) { m_type = type; }
    QString name() const { return m_title; }
    void setName(const QString &name) { m_title = name; }

    // A text that does not decrypt or hold an object changes nothing; only a
    // kind number from 0 to 5 replaces the one held.
    void fromJson(const QJsonValue &value) override;
    // The encrypted text as a JSON string.
    QJsonValue toJson() const override;

private:
    int m_type = -1;
    QString m_title;
    const Key &m_key;
};

} // namespace logic::note
