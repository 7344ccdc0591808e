#pragma once

#include <QString>

class QFontMetrics;

namespace WrappedCaption {

// The text broken at word breaks into lines no wider than room where the
// words allow it (a word longer than room keeps a line of its own).
QString lines(const QString &text, const QFontMetrics &metrics, int room);

} // namespace WrappedCaption
