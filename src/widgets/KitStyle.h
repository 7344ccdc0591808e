#pragma once

#include <QString>

namespace KitStyle {

// The style sheet in the file or resource at `path`: its bytes up to the
// first zero byte as UTF-8 text; empty when the file cannot be read.
QString readStyleSheet(const QString &path);

} // namespace KitStyle
