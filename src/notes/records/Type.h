#pragma once

#include "IJsonble.h"

#include <QUrl>

namespace logic::note {

// The kind number of a node and what belongs to each kind.
class Type : public IJsonble
{
public:
    enum NodeType { Folder = 0, Memo = 1, Account = 2, Contact = 3, BankCard = 4, File = 5 };

    explicit Type(int type = -1)
        : m_type(type)
    {
    }

    int type() const { return m_type; }
    void setType(int type) { m_type = type; }
    bool isFolder() const { return m_type == Folder; }
    static bool isKnown(int type) { return type >= Folder && type <= File; }

    QUrl page() const;
    QUrl smallIcon() const;
    QUrl bigIcon() const;

    // A JSON number gives its integer value, anything else -1.
    void fromJson(const QJsonValue &value) override;
    QJsonValue toJson() const override;

private:
    int m_type;
};

} // namespace logic::note
