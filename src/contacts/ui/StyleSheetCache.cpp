#include "StyleSheetCache.h"

#include "Functions.h"
#include "SharedDefaults.h"
#include "TextScale.h"

#include <QHash>

QString StyleSheetCache::get(const QString &relative)
{
    // Kept at the scale it was made for; a new scale (tests) makes it again.
    static QHash<QString, QString> cache;
    static qreal cacheScale = QuorvelCommon::TextScale::factor();
    if (cacheScale != QuorvelCommon::TextScale::factor()) {
        cache.clear();
        cacheScale = QuorvelCommon::TextScale::factor();
    }
    const auto found = cache.constFind(relative);
    if (found != cache.constEnd())
        return *found;
    const QByteArray bytes
        = QuorvelCommon::Functions::getFileContent(SharedDefaults::styleSheetPath(relative));
    const int end = bytes.indexOf('\0');
    const QString text
        = QuorvelCommon::TextScale::styleSheet(QString::fromLatin1(end < 0 ? bytes : bytes.left(end)));
    cache.insert(relative, text);
    return text;
}
