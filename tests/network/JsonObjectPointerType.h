#pragma once

#include <QJsonObject>
#include <QMetaType>

// The client's signals carry replies as QJsonObject pointers; spies on them
// need the type as a meta type.
Q_DECLARE_METATYPE(QJsonObject *)
