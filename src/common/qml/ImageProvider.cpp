#include "ImageProvider.h"

#include <QImage>
#include <QPainter>
#include <QSvgRenderer>

namespace {

// Each pixel in grey, its colours weighted by how bright they look; the
// transparency stays. Premultiplied pixels stay premultiplied: the weights add up to one.
QPixmap greyed(const QPixmap &pixmap)
{
    QImage image = pixmap.toImage().convertToFormat(QImage::Format_ARGB32_Premultiplied);
    for (int y = 0; y < image.height(); ++y) {
        auto *line = reinterpret_cast<QRgb *>(image.scanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            const QRgb pixel = line[x];
            const int grey = qRound(0.344 * qRed(pixel) + 0.5 * qGreen(pixel) + 0.156 * qBlue(pixel));
            line[x] = qRgba(grey, grey, grey, qAlpha(pixel));
        }
    }
    return QPixmap::fromImage(image);
}

} // namespace

const QString ImageProvider::kGreySuffix = QStringLiteral("?grey");

ImageProvider::ImageProvider()
    : QQuickImageProvider(QQuickImageProvider::Pixmap)
{
}

QString ImageProvider::scheme()
{
    return QStringLiteral("icons");
}

QString ImageProvider::source(const QString &name)
{
    if (name.isEmpty())
        return QString();
    if (name.startsWith(QLatin1String("image://")))
        return name;
    return QStringLiteral("image://%1/%2").arg(scheme(), name);
}

QString ImageProvider::resourcePath(const QString &id)
{
    QString path = id;
    const QString prefix = QStringLiteral("image://") + scheme();
    if (path.startsWith(prefix)) {
        path.remove(0, prefix.size());
        // "image://icons/style/..." leaves "/style/...": the resource path is what follows.
        while (path.startsWith(QLatin1Char('/')))
            path.remove(0, 1);
    }
    if (!path.contains(QLatin1Char('.')))
        path += QLatin1String(".png");
    if (!path.startsWith(QLatin1String(":/")))
        path.prepend(QLatin1String(":/"));
    return path;
}

QPixmap ImageProvider::requestPixmap(const QString &id, QSize *size, const QSize &requestedSize)
{
    // QML asks with -1 when the item sets no source size: that is the default too.
    const int width = requestedSize.width() > 0 ? requestedSize.width() : kDefaultSize;
    const int height = requestedSize.height() > 0 ? requestedSize.height() : kDefaultSize;
    QPixmap result(width, height);
    result.fill(Qt::transparent);

    const bool grey = id.endsWith(kGreySuffix);
    const QString path = resourcePath(grey ? id.chopped(kGreySuffix.size()) : id);
    {
        QPainter painter(&result);
        painter.setRenderHints(QPainter::Antialiasing | QPainter::TextAntialiasing
                               | QPainter::SmoothPixmapTransform);
        if (path.section(QLatin1Char('.'), -1) == QLatin1String("svg")) {
            QSvgRenderer renderer(path);
            if (renderer.isValid())
                renderer.render(&painter, QRectF(0, 0, width, height));
        } else {
            const QPixmap picture(path);
            if (!picture.isNull())
                painter.drawPixmap(
                    0, 0, picture.scaled(width, height, Qt::IgnoreAspectRatio, Qt::SmoothTransformation));
        }
    }

    if (grey)
        result = greyed(result);
    if (size)
        *size = result.size();
    return result;
}
