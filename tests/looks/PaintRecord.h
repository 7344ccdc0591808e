#pragma once

#include <QColor>
#include <QFont>
#include <QImage>
#include <QPaintDevice>
#include <QRectF>
#include <QVector>

#include <memory>

class QPaintEngine;

// A paint device that keeps what is painted on it instead of pixels: each
// text with the colour, font and place it was drawn with, and each picture
// with the place it was drawn at. Painted with the same calls as a raster
// image, it tells what an image's pixels were meant to show.
class PaintRecord : public QPaintDevice
{
public:
    struct Text
    {
        QString text;
        QColor colour; // the pen's colour, its alpha times the painter's opacity
        QFont font;
        QRectF box; // where the text's line stands, in the device's coordinates
    };
    struct Picture
    {
        QImage image;
        QRectF box;
    };

    explicit PaintRecord(const QSize &size);
    ~PaintRecord() override;

    QPaintEngine *paintEngine() const override;
    QVector<Text> texts;
    QVector<Picture> pictures;
    // Small filled ellipses: a presence dot, a mark's disc.
    QVector<QRectF> marks;

protected:
    int metric(PaintDeviceMetric metric) const override;

private:
    QSize m_size;
    std::unique_ptr<QPaintEngine> m_engine;
};
