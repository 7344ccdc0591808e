#pragma once

// The request side of a command: what the request layer sends.
class Request
{
public:
    virtual ~Request() = default;
};
