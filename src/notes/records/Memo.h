#pragma once

#include "Node.h"

namespace logic::note {

// A memo; its text is the node's comment.
class Memo : public Node
{
    Q_OBJECT

public:
    explicit Memo(QObject *parent = nullptr);

    bool isFolder() const override { return false; }
    void oldFields(OldFields &fields) const override;
    void fromOldJson(const QJsonValue &value) override;
    void valueFromJson(const QJsonObject &object) override;
    QJsonValue toJson() const override;
};

} // namespace logic::note
