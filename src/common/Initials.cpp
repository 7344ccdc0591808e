/*
 * Steps through grapheme boundaries and cuts the text at the last one reached.
 */
#include "Initials.h"

#include <QTextBoundaryFinder>

namespace QuorvelCommon::Initials {

QString leadingCharacters(const QString &text, int count)
{
    if (count <= 0 || text.isEmpty())
        return QString();
    QTextBoundaryFinder boundaries(QTextBoundaryFinder::Grapheme, text);
    int end = 0;
    for (int taken = 0; taken < count; ++taken) {
        const int next = boundaries.toNextBoundary();
        // The finder gives -1 past the end, so a short text is returned whole.
        if (next < 0)
            break;
        end = next;
    }
    return text.left(end);
}

} // namespace QuorvelCommon::Initials
