#pragma once

#include <memory>

class INotificationHandler;

// Routes server-pushed messages to handlers registered by command name.
class NotificationManager
{
public:
    struct Context
    {
        // The live manager, or null when none exists.
        static inline NotificationManager *s_manager = nullptr;
    };

    virtual ~NotificationManager() = default;

    // Returns the listener id, or 0 when a handler of that name (in any letter
    // case) is already registered.
    virtual int addListener(std::shared_ptr<INotificationHandler> handler) = 0;
    virtual bool removeListener(int id) = 0;
};
