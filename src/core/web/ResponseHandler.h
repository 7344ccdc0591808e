#pragma once

#include "ParseResult.h"
#include "ResponseError.h"
#include "web_logging.h"

#include <QJsonValue>

#include <functional>
#include <type_traits>
#include <utility>

namespace response_detail {
template<class T> struct DoneCallback
{
    using type = std::function<void(T)>;
};
template<> struct DoneCallback<void>
{
    using type = std::function<void()>;
};
} // namespace response_detail

// Reply-side data of a command or notification whose result is a T (T may be
// void): the parser a concrete class provides and the callbacks that receive
// its outcome.
template<class T> class ResponseHandler
{
public:
    using ParseResult = ::ParseResult<T>;

    virtual ~ResponseHandler() = default;

    typename response_detail::DoneCallback<T>::type onDone;
    std::function<void(ResponseError error, const QString &text)> onFail;

    // Runs the parser on `value` and hands its outcome to onDone or onFail.
    bool deserializeImpl(const QJsonValue &value)
    {
        ParseResult result = onDeserialize(value);
        Q_ASSERT_X(result.valid, "src/core/web/ResponseHandler", "fail() or done() was not called");
        if (!result.valid) {
            // A parser without a decision is a bug; in a release build the reply
            // counts as rejected rather than as an answer.
            qCCritical(lcWeb) << "reply parser ended without done() or fail(); reply rejected";
            if (onFail)
                onFail(ResponseError::ParseFailed, QString());
            return false;
        }
        if (result.ok) {
            if (onDone) {
                if constexpr (std::is_void_v<T>)
                    onDone();
                else
                    onDone(std::move(result.value));
            }
            return true;
        }
        if (onFail)
            onFail(ResponseError::ParseFailed, result.error);
        return false;
    }

protected:
    virtual ParseResult onDeserialize(const QJsonValue &value) const = 0;
};
