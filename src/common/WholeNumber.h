#pragma once

#include <QJsonValue>

#include <cmath>
#include <limits>
#include <optional>
#include <type_traits>

// The one way a number from outside (server JSON, a peer, a file) becomes an
// integer: only a finite number without a fraction that lies inside the
// target type's range converts; anything else is nothing. A plain cast of
// such a double is undefined behaviour when it is out of range.
namespace QuorvelCommon {

template<class Int> [[nodiscard]] std::optional<Int> wholeNumber(double number)
{
    static_assert(std::is_integral_v<Int> && !std::is_same_v<Int, bool>, "an integer type");
    // Both bounds are powers of two (or zero), exact as doubles; the upper
    // one is the first value past the range.
    constexpr double lower = static_cast<double>(std::numeric_limits<Int>::min());
    constexpr double upperBound = (static_cast<double>(std::numeric_limits<Int>::max() / 2) + 1.0) * 2.0;
    if (!std::isfinite(number) || std::trunc(number) != number || number < lower || number >= upperBound)
        return std::nullopt;
    return static_cast<Int>(number);
}

// A JSON number as above; a value of any other type (text, bool, object,
// array, null, missing) is nothing.
template<class Int> [[nodiscard]] std::optional<Int> wholeNumber(const QJsonValue &value)
{
    if (!value.isDouble())
        return std::nullopt;
    return wholeNumber<Int>(value.toDouble());
}

} // namespace QuorvelCommon
