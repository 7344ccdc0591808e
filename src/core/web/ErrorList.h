#pragma once

#include "ErrorDescription.h"
#include "Language.h"

#include <QString>

#include <map>

// The server's numeric error codes with their texts. Fixed at start-up.
class ErrorList
{
public:
    ErrorList() = delete;

    // Every known code and its entry.
    static const std::map<int, ErrorDescription> m_data;

    // The entry of `code`; an all-empty module 0 entry for an unknown code.
    static ErrorDescription description(int code);
    // The full text of `code` in the interface language (the "language"
    // setting); empty for an unknown code.
    static QString descriptionText(int code);
    // The full text of `code` in `language`: Russian gives the Russian text,
    // every other language the English one.
    static QString descriptionText(int code, QuorvelCommon::Language::Language language);
    // What a user reads for the failure text of an "error" reply ("<code>: <server
    // text>"): the full text of a known code in the interface language, or the
    // failure text itself when the code is unknown or its text is empty.
    static QString failureText(const QString &failure);
};
