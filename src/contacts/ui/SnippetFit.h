#pragma once

#include <QPoint>
#include <QString>
#include <QVector>

class QFontMetrics;

// A found message's text on one line of the search list, fitted to its
// width: when its first marked words would fall past the right edge, text
// before them gives way ("…" where it was cut), so that what was searched
// for shows; then the text is elided at the right.
namespace SnippetFit {

struct Fitted
{
    QString text;
    QVector<QPoint> marks; // (start, length) in text, as given: the caller clips them to the text
};

Fitted fit(const QString &text, const QVector<QPoint> &marks, const QFontMetrics &metrics, int width);

} // namespace SnippetFit
