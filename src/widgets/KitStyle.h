#pragma once

#include <QString>
#include <QStringList>

class QWidget;

namespace KitStyle {

// The style sheet in the file or resource at `path`: its bytes up to the
// first zero byte as UTF-8 text, its font sizes at the text scale
// (TextScale); empty when the file cannot be read.
QString readStyleSheet(const QString &path);
// Draws ahead, on a worker, the pictures the style sheets at `paths` show in
// the palette's colours, so that the first widget given one of those sheets
// does not draw them (once per process).
void drawPicturesAhead(const QStringList &paths);
// Style-sheet rules (palette names unresolved) for the push buttons the
// selector picks: the panel's filling inside an edge in the field line's
// colour (3:1 against the page in every scheme), a wider edge in the accent
// text's colour while focused. Buttons otherwise drawn by the style alone
// have an edge near the page's colour.
QString framedButtonRules(const QString &selector);
// Applies the style sheet again, after a property its selectors read changed.
void repolish(QWidget *widget);

} // namespace KitStyle
