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

// Each pixel in the one colour, its transparency kept; a white part of the
// picture (a plus cut into a circle) takes the second colour, that of what
// the picture stands on, so that it still shows as a hole.
QPixmap tinted(const QPixmap &pixmap, const QColor &colour, const QColor &holes)
{
    QImage image = pixmap.toImage().convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < image.height(); ++y) {
        auto *line = reinterpret_cast<QRgb *>(image.scanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            const QRgb pixel = line[x];
            const bool white
                = holes.isValid() && qRed(pixel) > 230 && qGreen(pixel) > 230 && qBlue(pixel) > 230;
            const QColor &take = white ? holes : colour;
            line[x] = qRgba(take.red(), take.green(), take.blue(), qAlpha(pixel));
        }
    }
    return QPixmap::fromImage(image);
}

// "RRGGBB" or "RRGGBB,RRGGBB" after the tint suffix.
bool tintOf(const QString &id, QString *path, QColor *colour, QColor *holes)
{
    const int at = id.lastIndexOf(ImageProvider::kTintSuffix);
    if (at < 0)
        return false;
    const QStringList colours = id.mid(at + ImageProvider::kTintSuffix.size()).split(QLatin1Char(','));
    *colour = QColor(QLatin1Char('#') + colours.value(0));
    if (colours.size() > 1)
        *holes = QColor(QLatin1Char('#') + colours.value(1));
    *path = id.left(at);
    return colour->isValid();
}

} // namespace

const QString ImageProvider::kTintSuffix = QStringLiteral("?tint=");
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
    QString tintedId;
    QColor tint;
    QColor holes;
    const bool tinting = tintOf(id, &tintedId, &tint, &holes);
    const bool grey = !tinting && id.endsWith(kGreySuffix);
    const QString path = resourcePath(tinting ? tintedId : grey ? id.chopped(kGreySuffix.size()) : id);
    // QML asks with -1 when the item sets no source size: that is the default
    // too; a picture in a colour of the palette stands in for the picture
    // itself and keeps its size.
    QSize natural(kDefaultSize, kDefaultSize);
    if (tinting && !path.endsWith(QLatin1String(".svg"))) {
        const QSize own = QImage(path).size();
        if (own.isValid())
            natural = own;
    }
    const int width = requestedSize.width() > 0 ? requestedSize.width() : natural.width();
    const int height = requestedSize.height() > 0 ? requestedSize.height() : natural.height();
    QPixmap result(width, height);
    result.fill(Qt::transparent);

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
    else if (tinting)
        result = tinted(result, tint, holes);
    if (size)
        *size = result.size();
    return result;
}
