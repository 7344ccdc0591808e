#pragma once

// Why a reply did not complete its request. The values travel to callers'
// onFail callbacks and are part of the contract with them.
enum class ResponseError {
    CommandMismatch = 0, // the reply's "command" is not the request's name
    Failed = 1, // "status" is "failed"
    Error = 2, // "status" is "error"; the text carries the server's message
    UnknownStatus = 3, // any other "status"
    ParseFailed = 4, // the request's parser rejected the payload
};
