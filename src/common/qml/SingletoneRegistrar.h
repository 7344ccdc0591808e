/*
 * Registers a type with QML and records its type hash, which SingletoneBase::IsRegistered() looks
 * up.
 */
#pragma once

#include "Singletone.h"

#include <QQmlEngine>

#include <typeinfo>

// Registers T as a QML singleton whose factory hands out the registered instance.
class SingletoneRegistrar
{
public:
    template<class T>
    static int registerSingletone(const char *uri, int versionMajor, int versionMinor, const char *qmlName)
    {
        // Each T gets a flag of its own, since every instantiation of the template has its own
        // static.
        static bool registered = false;
        Q_ASSERT_X(!registered, "src/common/Singletone", "Singletone was already registered");
        registered = true;
        SingletoneBase::s_registeredTypeIds.insert(typeid(T).hash_code());
        return qmlRegisterSingletonType<T>(uri, versionMajor, versionMinor, qmlName,
                                           &Singletone<T>::GetQmlObject);
    }
};
