/*
 * Makes the vault's C++ types known to QML, in two independent steps, each guarded by its own flag
 * so that several widgets can ask for them. Both must have run before a page that uses the types
 * is loaded.
 */
#include "NoteQmlTypes.h"

#include "Account.h"
#include "BankCard.h"
#include "Contact.h"
#include "File.h"
#include "Folder.h"
#include "Memo.h"
#include "NodeModel.h"

#include <QQmlEngine>

namespace logic::note {

namespace {
constexpr const char *kUri = "quorvel";
}

void registerNodeType()
{
    static bool done = false;
    if (done)
        return;
    done = true;
    // QML can name these two and hold pointers to them, but creating one in a page gives this
    // message.
    qmlRegisterUncreatableType<Node>(kUri, 1, 0, "Node", QStringLiteral("cant create Node"));
    qmlRegisterUncreatableType<NodeModel>(kUri, 1, 0, "NodeModel", QStringLiteral("cant create NodeModel"));
}

void registerKindTypes()
{
    static bool done = false;
    if (done)
        return;
    done = true;
    qmlRegisterType<Account>(kUri, 1, 0, "Account");
    qmlRegisterType<Contact>(kUri, 1, 0, "Contact");
    qmlRegisterType<BankCard>(kUri, 1, 0, "BankCard");
    qmlRegisterType<Memo>(kUri, 1, 0, "Memo");
    qmlRegisterType<File>(kUri, 1, 0, "File");
    qmlRegisterType<Folder>(kUri, 1, 0, "Folder");
}

} // namespace logic::note
