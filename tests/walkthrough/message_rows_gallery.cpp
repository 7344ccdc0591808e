// Draws every kind of message row in a conversation view into PNG files:
// text bubbles, the file row in each download state, self-destructing texts
// and every system row. Usage: message_rows_gallery <folder>

#include "ChatModel.h"
#include "ChatView.h"
#include "FileLoader.h"
#include "GalleryShots.h"
#include "Parameters.h"
#include "SystemCallMessage.h"
#include "SystemChatUpdateMessage.h"
#include "SystemContactDeleteMessage.h"
#include "SystemContactUpdateMessage.h"
#include "SystemDateDividerMessage.h"
#include "SystemGkRequestMessage.h"
#include "SystemGkSentMessage.h"
#include "SystemKeyChangeMessage.h"
#include "SystemLoadingMessage.h"
#include "SystemSubscribeAnswerMessage.h"
#include "SystemSubscribeRequestMessage.h"
#include "SystemUndecryptedMessage.h"
#include "SystemUserNameMessage.h"
#include "UnknownMessage.h"
#include "UserFileMessage.h"
#include "UserSdMessage.h"
#include "UserSimpleMessage.h"
#include "ZK_User.h"

#include <QApplication>
#include <QFontDatabase>
#include <QJsonObject>
#include <QTemporaryFile>
#include <QTranslator>

#include <functional>
#include <memory>
#include <vector>

namespace {

const QDateTime kTime(QDate(2026, 3, 5), QTime(14, 7));

struct Row
{
    QString caption;
    std::function<BaseMessage *()> make;
    // Brings the record into the state to show, once its row exists.
    std::function<void(BaseMessage *)> prepare;
};

// Each its own id: the model keeps one record per id.
UserFileMessage *fileRecord(int sender, int id)
{
    return new UserFileMessage(
        nullptr, kTime, false, sender, QStringLiteral("Борис Петров"),
        UserFileMessage::FileInfo {QStringLiteral("Отчёт за квартал.pdf"), 734003, QStringLiteral("K"), 1},
        id, QPixmap());
}

SystemCallMessage *call(SystemCallMessage::MessageType type, int id, int second, bool own)
{
    return new SystemCallMessage(type, id, kTime.addSecs(second), own);
}

// A key row's buttons as a pane gives them (a verified contact's new key waiting).
SystemKeyChangeMessage::Actions keyRowActions()
{
    SystemKeyChangeMessage::Actions actions;
    actions.compare = [] {};
    actions.canAccept = [] { return true; };
    actions.accept = [] { return true; };
    return actions;
}

std::vector<Row> rows()
{
    static ZK_User me(QJsonObject {{"id", 1}, {"name", "Алиса Демидова"}});
    static ZK_User bob(QJsonObject {{"id", 2}, {"name", "Борис Петров"}});
    return {
        {"text, own, read",
         [] {
             return new UserSimpleMessage(1, kTime, false, BaseUserMessage::Read, 1, me.name(),
                                          QStringLiteral("Привет! Ссылка: https://example.org/?a=1&b=2"),
                                          QPixmap());
         },
         {}},
        {"text, other's, long",
         [] {
             return new UserSimpleMessage(
                 2, kTime, false, BaseUserMessage::Sent, 2, bob.name(),
                 QStringLiteral(
                     "Длинный ответ, который переносится на несколько строк, потому что в нём много "
                     "слов.\n<b>не жирный</b>"),
                 QPixmap());
         },
         {}},
        {"text, favourites",
         [] {
             return new UserSimpleMessage(3, kTime, true, BaseUserMessage::Sent, 1, me.name(),
                                          QStringLiteral("Сохранено в избранном"), QPixmap());
         },
         {}},
        {"self-destructing, not opened",
         [] {
             return new UserSdMessage(4, kTime, false, 2, bob.name(), QString(), 30, false, false, QPixmap());
         },
         {}},
        {"self-destructing, opened",
         [] {
             return new UserSdMessage(5, kTime, false, 2, bob.name(), QStringLiteral("Пароль: demo-guest"),
                                      30, false, true, QPixmap());
         },
         {}},
        {"file, not downloaded", [] { return fileRecord(2, 60); }, {}},
        {"file, downloading 40 %", [] { return fileRecord(2, 61); },
         [](BaseMessage *record) {
             auto *file = static_cast<UserFileMessage *>(record);
             file->startDownload();
             Q_EMIT file->loader()->sgLoadProgress(40, 100);
         }},
        {"file, downloaded", [] { return fileRecord(2, 62); },
         [](BaseMessage *record) {
             auto *file = static_cast<UserFileMessage *>(record);
             file->startDownload();
             Q_EMIT file->loader()->sgDownloadCompleted(QSharedPointer<QTemporaryFile>::create());
         }},
        {"file, download failed", [] { return fileRecord(2, 63); },
         [](BaseMessage *record) {
             auto *file = static_cast<UserFileMessage *>(record);
             file->startDownload();
             Q_EMIT file->loader()->sgInternalError(FileLoader::EmptyDecryptedFile);
         }},
        {"file, own", [] { return fileRecord(1, 64); }, {}},
        {"date divider", [] { return new SystemDateDividerMessage(kTime); }, {}},
        {"sender name", [] { return new SystemUserNameMessage(kTime, 2, bob.name()); }, {}},
        {"loading", [] { return new SystemLoadingMessage; }, {}},
        // A day of calls with every outcome, each row its own time.
        {"call: outgoing", [] { return call(SystemCallMessage::Invite, 6, 0, true); }, {}},
        {"call: accepted", [] { return call(SystemCallMessage::Accept, 7, 4, false); }, {}},
        {"call: ended", [] { return call(SystemCallMessage::Reject, 8, 129, false); }, {}},
        {"call: incoming", [] { return call(SystemCallMessage::Invite, 41, 3600, false); }, {}},
        {"call: declined", [] { return call(SystemCallMessage::Reject, 42, 3606, true); }, {}},
        {"call: incoming, missed", [] { return call(SystemCallMessage::Invite, 43, 7200, false); }, {}},
        {"call: missed", [] { return call(SystemCallMessage::Missing, 44, 7230, false); }, {}},
        {"call: outgoing, cancelled", [] { return call(SystemCallMessage::Invite, 45, 9000, true); }, {}},
        {"call: cancelled", [] { return call(SystemCallMessage::Missing, 46, 9008, true); }, {}},
        {"call: outgoing, not answered", [] { return call(SystemCallMessage::Invite, 47, 10800, true); }, {}},
        {"call: not answered", [] { return call(SystemCallMessage::Missing, 48, 10890, true); }, {}},
        {"call: the callee offline", [] { return call(SystemCallMessage::Missing, 49, 12600, true); }, {}},
        {"key request, own",
         [] { return new SystemGkRequestMessage(9, kTime, true, true, 1, me.name()); },
         {}},
        {"key request, answerable",
         [] { return new SystemGkRequestMessage(10, kTime, false, true, 2, bob.name()); },
         {}},
        {"keys sent", [] { return new SystemGkSentMessage(11, kTime, &me, &bob); }, {}},
        {"subscribe request, own", [] { return new SystemSubscribeRequestMessage(12, kTime, true); }, {}},
        {"subscribe request", [] { return new SystemSubscribeRequestMessage(13, kTime, false); }, {}},
        {"subscribe accepted",
         [] {
             return new SystemSubscribeAnswerMessage(SystemSubscribeAnswerMessage::Accepted, 14, kTime,
                                                     false);
         },
         {}},
        {"subscribe refused, own",
         [] {
             return new SystemSubscribeAnswerMessage(SystemSubscribeAnswerMessage::Canceled, 15, kTime, true);
         },
         {}},
        {"contact removed me", [] { return new SystemContactDeleteMessage(16, kTime, false); }, {}},
        {"contact updated", [] { return new SystemContactUpdateMessage(17, kTime); }, {}},
        {"chat updated", [] { return new SystemChatUpdateMessage(18, kTime); }, {}},
        {"undecryptable", [] { return new SystemUndecryptedMessage(19, kTime); }, {}},
        {"key changed",
         [] {
             return new SystemKeyChangeMessage(kTime, 2, bob.name(), SystemKeyChangeMessage::Kind::Changed,
                                               keyRowActions());
         },
         {}},
        {"key changed, verified before",
         [] {
             return new SystemKeyChangeMessage(kTime, 2, bob.name(), SystemKeyChangeMessage::Kind::Held,
                                               keyRowActions());
         },
         {}},
        {"verified key named again",
         [] {
             return new SystemKeyChangeMessage(kTime, 2, bob.name(), SystemKeyChangeMessage::Kind::NamedAgain,
                                               keyRowActions());
         },
         {}},
        {"unknown kind", [] { return new UnknownMessage(20, kTime, QStringLiteral("x")); }, {}},
    };
}

// Every row in a conversation view, as the panes show them; the file
// records are brought into their states once their rows are on screen.
void drawView(ChatView::ChatType type, const QString &path, const QString &group, int height)
{
    ChatModel model(type);
    ChatView view(1, type, &model);
    view.resize(700, height);
    view.show();
    std::vector<std::function<void()>> later;
    for (const Row &row : rows()) {
        const bool userRow = row.caption.startsWith(QLatin1String("text"))
            || row.caption.startsWith(QLatin1String("self-destructing"))
            || row.caption.startsWith(QLatin1String("file"));
        if (group.isEmpty() ? userRow : !row.caption.startsWith(group))
            continue;
        BaseMessage *record = row.make();
        if (record->kind() == BaseMessage::System
            && (dynamic_cast<SystemDateDividerMessage *>(record)
                || dynamic_cast<SystemUserNameMessage *>(record)
                || dynamic_cast<SystemLoadingMessage *>(record))) {
            // The model makes these rows itself.
            delete record;
            continue;
        }
        view.addMessage(record);
        if (row.prepare)
            later.push_back([prepare = row.prepare, record] { prepare(record); });
    }
    QCoreApplication::processEvents();
    for (const auto &step : later)
        step();
    GalleryShots::save(&view, path);
}

} // namespace

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    if (argc < 2) {
        qWarning("usage: message_rows_gallery <folder>");
        return 2;
    }
    const QString folder = QString::fromLocal8Bit(argv[1]);
    QuorvelSettings::Parameters::getInstance()->setId(1);
    QuorvelSettings::Parameters::getInstance()->setServerInfo({{"FILES_URL", "https://127.0.0.1:9/"}});
    QFontDatabase::addApplicationFont(QStringLiteral(":/ttf/OpenSans-Regular.ttf"));
    QFontDatabase::addApplicationFont(QStringLiteral(":/ttf/OpenSans-SemiBold.ttf"));
    const auto drawAll = [&folder](const QString &language) {
        drawView(ChatView::GroupChat, folder + QStringLiteral("/rows-texts-%1.png").arg(language),
                 QStringLiteral("text"), 520);
        drawView(ChatView::Dialog, folder + QStringLiteral("/rows-self-destructing-%1.png").arg(language),
                 QStringLiteral("self-destructing"), 300);
        drawView(ChatView::Dialog, folder + QStringLiteral("/rows-files-%1.png").arg(language),
                 QStringLiteral("file"), 560);
        drawView(ChatView::Dialog, folder + QStringLiteral("/rows-system-%1.png").arg(language), QString(),
                 2300);
        drawView(ChatView::Dialog, folder + QStringLiteral("/rows-calls-%1.png").arg(language),
                 QStringLiteral("call"), 520);
    };
    drawAll(QStringLiteral("ru"));
    QTranslator english;
    if (!english.load(QStringLiteral(":/translations/en.qm")))
        qWarning("no English catalogue");
    QCoreApplication::installTranslator(&english);
    drawAll(QStringLiteral("en"));
    return 0;
}
