#pragma once

#include <QString>

#include <memory>

class ICommandHandler;

// Sends request objects to the server and hands each its reply.
class CommandManager
{
public:
    struct Context
    {
        // The live manager, or null when none exists.
        static inline CommandManager *s_manager = nullptr;
    };

    virtual ~CommandManager() = default;

    // The pending request with the lowest id named exactly `name`, or null.
    virtual ICommandHandler *find(const QString &name) const = 0;
    // Takes ownership; returns the request id.
    virtual int sendRequest(std::unique_ptr<ICommandHandler> &&request) = 0;
    // Forgets a running request without any callback; false when not running.
    virtual bool cancelRequest(int id) = 0;
};
