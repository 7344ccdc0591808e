#pragma once

// What the gallery programs share: a picture as the server carries it, and a
// widget drawn into a PNG file.

#include <QBuffer>
#include <QCoreApplication>
#include <QImage>
#include <QPainter>
#include <QTest>
#include <QWidget>

namespace GalleryShots {

// A side × side PNG data URL: a blue disc on orange.
inline QByteArray pictureUrl(int side)
{
    QImage image(side, side, QImage::Format_ARGB32);
    image.fill(QColor(240, 180, 60));
    QPainter painter(&image);
    painter.setBrush(QColor(60, 120, 200));
    painter.setPen(Qt::NoPen);
    painter.drawEllipse(QRect(side / 8, side / 8, side * 3 / 4, side * 3 / 4));
    painter.end();
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return "data:image/png;base64," + bytes.toBase64();
}

inline void save(QWidget *widget, const QString &path)
{
    widget->show();
    if (!QTest::qWaitForWindowExposed(widget))
        qWarning("window not exposed");
    QCoreApplication::processEvents();
    widget->grab().save(path);
}

} // namespace GalleryShots
