#pragma once

#include "Organisation.h"

#include <QJsonArray>
#include <QJsonObject>

// The demo organisation with one chat more, "Trio" (trioId), that alice owns
// and bob and carol are members of.
inline QJsonObject organisationWithTrio(int trioId)
{
    QJsonObject organisation = TestSupport::Organisation::readFixtureFile(
        QStringLiteral(QUORVEL_SOURCE_DIR "/tests/server/organisation.json"));
    QJsonArray chats = organisation.value("chats").toArray();
    chats.append(QJsonObject {{"id", trioId},
                              {"name", "Trio"},
                              {"owner", "alice"},
                              {"members", QJsonArray {"alice", "bob", "carol"}}});
    organisation.insert("chats", chats);
    return organisation;
}
