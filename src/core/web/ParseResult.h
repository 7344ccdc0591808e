#pragma once

#include <QString>

#include <utility>

// What a reply parser produced. Only done() and fail() make a valid result; a
// default-made one is invalid and marks a parser that forgot to decide.
template<class Result> struct ParseResultBase
{
    bool valid = false;
    bool ok = false;
    QString error;

    static Result fail(const QString &error)
    {
        Result result;
        result.valid = true;
        result.error = error;
        return result;
    }

protected:
    static Result succeeded()
    {
        Result result;
        result.valid = true;
        result.ok = true;
        return result;
    }
};

template<class T> struct ParseResult : ParseResultBase<ParseResult<T>>
{
    T value {};

    static ParseResult done(T value)
    {
        ParseResult result = ParseResult::succeeded();
        result.value = std::move(value);
        return result;
    }
};

template<> struct ParseResult<void> : ParseResultBase<ParseResult<void>>
{
    static ParseResult done() { return succeeded(); }
};
