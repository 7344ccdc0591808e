#pragma once

// What the fuzz targets share: the Qt application (offscreen for widgets),
// quiet logs, settings in a private folder, a prompt seam that answers every
// box at once (no nested event loop, no window), the input cut into lines,
// and the end of an input (deferred deletes and posted events run).

#include "ContactList.h"
#include "UserPrompt.h"
#include "ZK_Chat.h"
#include "ZK_User.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDateTime>
#include <QJsonDocument>
#include <QLoggingCategory>
#include <QSettings>
#include <QTemporaryDir>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace FuzzSupport {

// Cancels every question and file choice; warnings are only counted.
class QuietPrompts : public UserPrompt::Answerer
{
public:
    int answer(const UserPrompt::Request &) override
    {
        ++asked;
        return -1;
    }
    QString chooseFile(const UserPrompt::Request &) override
    {
        ++asked;
        return QString();
    }
    int asked = 0;
};

// The application, made once per process. Widgets need a QApplication on
// the offscreen platform; the others run on a QCoreApplication.
class Application
{
public:
    Application(const char *name, bool widgets)
    {
        qputenv("QT_QPA_PLATFORM", "offscreen");
        qputenv("QT_QUICK_BACKEND", "software");
        std::snprintf(m_name, sizeof m_name, "%s", name);
        m_app = widgets ? new QApplication(m_argc, m_argv) : new QCoreApplication(m_argc, m_argv);
        QCoreApplication::setOrganizationName(QStringLiteral("QuorvelFuzz"));
        QCoreApplication::setApplicationName(QString::fromLatin1(name));
        // Every settings file of the run lives in a folder of its own.
        for (const QSettings::Format format : {QSettings::NativeFormat, QSettings::IniFormat})
            QSettings::setPath(format, QSettings::UserScope, m_settingsFolder.path());
        QLoggingCategory::setFilterRules(QStringLiteral("*=false"));
        UserPrompt::setAnswerer(&prompts);
    }

    QString settingsFolder() const { return m_settingsFolder.path(); }

    QuietPrompts prompts;

private:
    int m_argc = 1;
    char m_name[64] = {};
    char *m_argv[2] = {m_name, nullptr};
    QCoreApplication *m_app = nullptr; // lives as long as the process
    QTemporaryDir m_settingsFolder;
};

// The lines of the input, at most maxLines of them.
inline QList<QByteArray> lines(const uint8_t *data, size_t size, int maxLines)
{
    QList<QByteArray> result
        = QByteArray::fromRawData(reinterpret_cast<const char *>(data), static_cast<int>(size)).split('\n');
    while (result.size() > maxLines)
        result.removeLast();
    for (QByteArray &line : result)
        line.detach(); // the fuzzer's buffer ends with the call
    return result;
}

// Runs what the input left behind: objects deleted later and queued calls.
inline void settle()
{
    for (int round = 0; round < 3; ++round) {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCoreApplication::processEvents();
    }
}

// The group key of that version in the store of fillContacts.
inline QByteArray knownKey(int version)
{
    return QByteArray(32, static_cast<char>('k' + version));
}

// A contact store with the signed-in user 1, contacts 2 and 3, chat-only user
// 4 and the group chat 100 (members 1, 2, 3). Group key versions 0..2 of
// every conversation hold known 32-byte keys; version 3 is not held.
inline void fillContacts(ContactList &store)
{
    store.loadContactList(QJsonDocument::fromJson(R"({
        "users": [{"id": 1, "name": "Me"}, {"id": 2, "name": "Anna"}, {"id": 3, "name": "Boris"}],
        "chats": [{"id": 100, "name": "Team", "owner": 1, "users": [1, 2, 3, 4]}]})")
                              .object(),
                          1);
    for (int version : {0, 1, 2}) {
        const CLDeclarations::GKData key {QDateTime::currentDateTime(), true, knownKey(version)};
        for (int user : {1, 2, 3}) {
            if (ZK_User *record = store.findUserById(user))
                record->setGroupKey(version, key);
        }
        if (ZK_Chat *chat = store.findChatById(100))
            chat->setGroupKey(version, key);
    }
}

// A finding of an oracle: the input broke a promise of the code.
[[noreturn]] inline void broken(const char *what)
{
    std::fprintf(stderr, "fuzz target: %s\n", what);
    std::abort();
}

} // namespace FuzzSupport
