#include "SnippetFit.h"

#include <QFontMetrics>

#include <algorithm>

namespace SnippetFit {

Fitted fit(const QString &text, const QVector<QPoint> &marks, const QFontMetrics &metrics, int width)
{
    Fitted fitted {text, marks};
    if (!marks.isEmpty() && width > 0) {
        const QPoint first = *std::min_element(
            marks.cbegin(), marks.cend(), [](const QPoint &a, const QPoint &b) { return a.x() < b.x(); });
        const int markStart = qBound(0, first.x(), text.size());
        const int markEnd = qBound(markStart, first.x() + first.y(), text.size());
        if (metrics.horizontalAdvance(text.left(markEnd)) > width) {
            // About a quarter of the line stays before the mark, from a word's start where there is one.
            const int before = width / 4;
            int cut = markStart;
            while (cut > 0 && metrics.horizontalAdvance(text.mid(cut - 1, markStart - cut + 1)) <= before)
                --cut;
            // From a word's start: the one the cut fell in when the mark still fits after it, else the next.
            const int wordStart = cut > 0 ? text.lastIndexOf(QLatin1Char(' '), cut - 1) + 1 : 0;
            const int space = text.indexOf(QLatin1Char(' '), cut);
            if (wordStart > 0
                && metrics.horizontalAdvance(QChar(0x2026) + text.mid(wordStart, markEnd - wordStart))
                    <= width)
                cut = wordStart;
            else if (cut > 0 && space >= 0 && space < markStart)
                cut = space + 1;
            if (cut > 0 && cut < text.size() && text.at(cut).isLowSurrogate())
                ++cut;
            if (cut > 0) {
                fitted.text = QChar(0x2026) + text.mid(cut);
                fitted.marks.clear();
                for (const QPoint &mark : marks) {
                    const int from = std::max(mark.x(), cut);
                    const int to = mark.x() + mark.y();
                    if (to > from)
                        fitted.marks.append(QPoint(from - cut + 1, to - from));
                }
            }
        }
    }
    fitted.text = metrics.elidedText(fitted.text, Qt::ElideRight, std::max(0, width));
    return fitted;
}

} // namespace SnippetFit
