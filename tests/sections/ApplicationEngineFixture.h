#pragma once

#include "AppModule.h"
#include "SectionQmlTypes.h"
#include "SharedQmlEngine.h"

#include <QQmlEngine>
#include <QStringList>

#include <memory>

// What start-up gives the section panel: the QML types, and an application
// object that owns the window's shared QML engine (with the "icons"
// provider). Also keeps the warnings of QML pages while it lives.
class ApplicationEngineFixture
{
public:
    ApplicationEngineFixture()
        : m_application(std::make_unique<QObject>())
    {
        Quorvel::AppModule::registerQmlTypes();
        Quorvel::registerSectionQmlTypes();
        SharedQmlEngine::setOwner(m_application.get());
        m_engine = SharedQmlEngine::engine();
        s_warnings.clear();
        s_previous = qInstallMessageHandler(&ApplicationEngineFixture::record);
    }

    // The engine goes with the application object.
    ~ApplicationEngineFixture() { qInstallMessageHandler(s_previous); }

    QQmlEngine *engine() const { return m_engine; }
    static QStringList &qmlWarnings() { return s_warnings; }

private:
    // The offscreen platform's own notices are not the pages'.
    static void record(QtMsgType type, const QMessageLogContext &context, const QString &message)
    {
        const QLatin1String category(context.category ? context.category : "");
        const bool fromQml = category == QLatin1String("qml") || category == QLatin1String("js")
            || message.contains(QLatin1String(".qml")) || message.contains(QLatin1String("image://"));
        if (type != QtDebugMsg && type != QtInfoMsg && fromQml)
            s_warnings << message;
        s_previous(type, context, message);
    }

    static inline QStringList s_warnings;
    static inline QtMessageHandler s_previous = nullptr;

    std::unique_ptr<QObject> m_application;
    QQmlEngine *m_engine = nullptr;
};
