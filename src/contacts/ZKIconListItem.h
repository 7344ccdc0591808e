#pragma once

#include "ZKModelAbstract.h"

#include <QByteArray>

// A record with a picture, kept as the bytes of a data URL text.
class ZKIconListItem : public ZKModelAbstract
{
    Q_OBJECT

public:
    ZKIconListItem(int id, const QString &name, QObject *parent = nullptr);

    QByteArray iconData() const { return m_iconData; }
    // Emits sgIconDataChanged every time.
    void setIconData(const QByteArray &data);

    // The base object plus "icon": the picture text up to its first zero byte.
    QJsonObject toJson() const override;

Q_SIGNALS:
    void sgIconDataChanged(const QByteArray &data, const QString &name);

private:
    QByteArray m_iconData;
};
