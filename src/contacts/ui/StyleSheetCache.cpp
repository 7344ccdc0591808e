/*
 * Runs each requested style sheet through TextScale once and keeps the finished text by its
 * relative path for later callers. The scale and scheme are compared on each call, before the
 * lookup.
 */
#include "StyleSheetCache.h"

#include "Functions.h"
#include "Palette.h"
#include "SharedDefaults.h"
#include "TextScale.h"

#include <QHash>

QString StyleSheetCache::get(const QString &relative)
{
    // Kept at the scale and in the colours it was made for; a new scale or
    // scheme makes it again.
    static QHash<QString, QString> cache;
    static qreal cacheScale = QuorvelCommon::TextScale::factor();
    static QuorvelCommon::Palette::Scheme cacheScheme = QuorvelCommon::Palette::scheme();
    if (cacheScale != QuorvelCommon::TextScale::factor() || cacheScheme != QuorvelCommon::Palette::scheme()) {
        cache.clear();
        cacheScale = QuorvelCommon::TextScale::factor();
        cacheScheme = QuorvelCommon::Palette::scheme();
    }
    const auto found = cache.constFind(relative);
    if (found != cache.constEnd())
        return *found;
    const QByteArray bytes
        = QuorvelCommon::Functions::getFileContent(SharedDefaults::styleSheetPath(relative));
    // indexOf() gives -1 without a zero byte, and then all bytes count.
    const int end = bytes.indexOf('\0');
    const QString text
        = QuorvelCommon::TextScale::styleSheet(QString::fromLatin1(end < 0 ? bytes : bytes.left(end)));
    // An empty result is kept too, so that path is not read again until the scale or scheme
    // changes.
    cache.insert(relative, text);
    return text;
}
