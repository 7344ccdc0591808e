#pragma once

#include <stdexcept>

namespace logic::note {

// A node JSON that lacks a member the node key needs.
class JsonError : public std::runtime_error
{
public:
    explicit JsonError(const char *text)
        : std::runtime_error(text)
    {
    }
};

} // namespace logic::note
