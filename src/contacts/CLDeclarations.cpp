/*
 * Converts presence and authorisation values to text, reads presence back from it, and registers
 * the shared record types with Qt.
 */
#include "CLDeclarations.h"

#include "ZKBaseChat.h"
#include "ZK_Chat.h"
#include "ZK_Group.h"
#include "ZK_User.h"

#include <QObject>

namespace CLDeclarations {

namespace {

// Indexed by AuthType, so the order must follow the enum's values 0 to 6: Readonly gives entry 6,
// while 7 or -1 falls back to entry 0.
const char *const kAuthWords[]
    = {"undefined", "authed", "requested", "temporary", "ignore", "deleted", "readonly"};
constexpr int kAuthWordCount = int(sizeof(kAuthWords) / sizeof(kAuthWords[0]));

} // namespace

// Translated for display, so its result must not be passed to statusFromString(), which knows the
// untranslated word only.
QString statusToString(Status status)
{
    return status == Online ? QObject::tr("online") : QObject::tr("offline");
}

Status statusFromString(const QString &text)
{
    return text == QLatin1String("online") ? Online : Offline;
}

QString authTypeToString(AuthType type)
{
    const int index = int(type);
    return QLatin1String(index > 0 && index < kAuthWordCount ? kAuthWords[index] : kAuthWords[0]);
}

void registerMetaTypes()
{
    static const bool registered = [] {
        qRegisterMetaType<Status>("CLDeclarations::Status");
        qRegisterMetaType<AuthType>("CLDeclarations::AuthType");
        qRegisterMetaType<GKData>("CLDeclarations::GKData");
        qRegisterMetaType<ZKModelAbstract *>("ZKModelAbstract*");
        qRegisterMetaType<ZKBaseChat *>("ZKBaseChat*");
        qRegisterMetaType<ZK_User *>("ZK_User*");
        qRegisterMetaType<ZK_Chat *>("ZK_Chat*");
        qRegisterMetaType<ZK_Group *>("ZK_Group*");
        return true;
    }();
    Q_UNUSED(registered)
}

} // namespace CLDeclarations

#include "moc_CLDeclarations.cpp"
