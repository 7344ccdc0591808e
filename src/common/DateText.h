#pragma once

#include <QString>

class QDateTime;

namespace QuorvelCommon::DateText {

// A moment with its date and time as the interface's language writes it
// (the locale's short form), in the computer's own time zone. Every list and
// page that shows when something happened uses this one form.
QString dateTime(const QDateTime &moment);

} // namespace QuorvelCommon::DateText
