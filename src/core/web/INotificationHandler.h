#pragma once

#include "Response.h"

// A handler of one kind of server-pushed message, as the notification manager
// stores it.
class INotificationHandler : public Response
{
public:
    using Response::Response;
};
