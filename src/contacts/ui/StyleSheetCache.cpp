#include "StyleSheetCache.h"

#include "Functions.h"
#include "SharedDefaults.h"

#include <QHash>

QString StyleSheetCache::get(const QString &relative)
{
    static QHash<QString, QString> cache;
    const auto found = cache.constFind(relative);
    if (found != cache.constEnd())
        return *found;
    const QByteArray bytes
        = QuorvelCommon::Functions::getFileContent(SharedDefaults::styleSheetPath(relative));
    const int end = bytes.indexOf('\0');
    const QString text = QString::fromLatin1(end < 0 ? bytes : bytes.left(end));
    cache.insert(relative, text);
    return text;
}
