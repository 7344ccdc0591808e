#pragma once

#include "StoreFixture.h"

// The store behind the panel tests (own user 1):
//   bob (authed, group Work, online, 10:00), Alice (requested, 08:00),
//   carl (deleted), dan (undefined), Eve (authed, time = the epoch),
//   Fay (authed, never written); chats Team (own, 11:00) and Other (bob's).
namespace PanelFixture {

inline QJsonObject contactListJson()
{
    using namespace StoreFixture;
    QJsonObject bob = user(2, "bob", "authed", 10, "2024-01-05 10:00:00");
    bob.insert("status", "online");
    bob.insert("login", "bobby");
    QJsonObject eve = user(6, "Eve", "authed");
    eve.insert("last_time_msg", 0);
    return contactList({user(1, "Me", "authed", 0, "2024-01-05 07:00:00"), bob,
                        user(3, "Alice", "requested", 0, "2024-01-05 08:00:00"), user(4, "carl", "deleted"),
                        user(5, "dan", ""), eve, user(7, "Fay", "authed")},
                       {QJsonObject {{"id", 10}, {"name", "Work"}}},
                       {chat(100, "Team", 1, {1, 2}, "2024-01-05 11:00:00"), chat(101, "Other", 2, {1, 2})});
}

} // namespace PanelFixture
