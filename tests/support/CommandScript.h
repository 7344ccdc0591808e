#pragma once

#include <QJsonObject>

namespace TestSupport {

// What the server does with the next frames of one command instead of its
// normal answer: answer later, not at all, or with a given object (which gets
// the request's "command", "actionId" and "action_id" unless it sets them).
// times: how many frames the script applies to; -1 for every one.
struct CommandScript
{
    enum class Kind { Delay, Ignore, Reply };

    Kind kind = Kind::Delay;
    int delayMs = 0;
    QJsonObject reply;
    int times = -1;

    static CommandScript delay(int ms, int times = -1) { return {Kind::Delay, ms, {}, times}; }
    static CommandScript ignore(int times = -1) { return {Kind::Ignore, 0, {}, times}; }
    static CommandScript replyWith(const QJsonObject &reply, int times = -1, int delayMs = 0)
    {
        return {Kind::Reply, delayMs, reply, times};
    }
};

} // namespace TestSupport
