#pragma once

#include <QString>

class QWidget;

namespace KitStyle {

// The style sheet in the file or resource at `path`: its bytes up to the
// first zero byte as UTF-8 text, its font sizes at the text scale
// (TextScale); empty when the file cannot be read.
QString readStyleSheet(const QString &path);
// Applies the style sheet again, after a property its selectors read changed.
void repolish(QWidget *widget);

} // namespace KitStyle
