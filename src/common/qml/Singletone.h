#pragma once

#include "SingletoneBase.h"

class QJSEngine;
class QQmlEngine;

// The registry entry of the one instance of T. A later instance of T takes the id
// of the first, so QML and the section panel always find the current one.
template<class T> class Singletone : public SingletoneBase
{
public:
    explicit Singletone(QObject *object, bool protectedFlag = false)
        : SingletoneBase(sc_id, protectedFlag, object)
    {
        sc_id = id();
    }

    static unsigned long instanceId() { return sc_id; }

    // QML singleton factory: the object registered under the id of T.
    static QObject *GetQmlObject(QQmlEngine *, QJSEngine *)
    {
        SingletoneBase *instance = Instance(sc_id);
        return instance ? instance->object() : nullptr;
    }

private:
    static inline unsigned long sc_id = INVALID_INSTANCE_ID;
};
