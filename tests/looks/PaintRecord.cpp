/*
 * Turns painting calls into entries of a PaintRecord. QPainter gets the engine from the device,
 * reports changes of pen, opacity and transform through updateState(), then calls the draw
 * functions, which combine that remembered state with their arguments. Texts, pictures and small
 * ellipses are appended in device coordinates; other shapes leave no entry. The engine is owned by
 * the record it writes to.
 */
#include "PaintRecord.h"

#include <QFontMetricsF>
#include <QPaintEngine>
#include <QPainterPath>
#include <QPixmap>
#include <QTextItem>

namespace {

// Ellipses up to this size are marks (a presence dot), larger ones areas.
constexpr qreal kMark = 20;

class RecordingEngine : public QPaintEngine
{
public:
    // Declaring all features makes QPainter pass transforms and opacity on as state instead of
    // emulating them, so the draw functions here must apply both themselves.
    explicit RecordingEngine(PaintRecord *record)
        : QPaintEngine(QPaintEngine::AllFeatures)
        , m_record(record)
    {
    }

    bool begin(QPaintDevice *) override { return true; }
    bool end() override { return true; }
    Type type() const override { return QPaintEngine::User; }

    // Only the parts flagged as dirty are read; the rest keep their values from earlier updates.
    void updateState(const QPaintEngineState &state) override
    {
        if (state.state() & QPaintEngine::DirtyTransform)
            m_transform = state.transform();
        if (state.state() & QPaintEngine::DirtyPen)
            m_pen = state.pen().color();
        if (state.state() & QPaintEngine::DirtyOpacity)
            m_opacity = state.opacity();
    }

    void drawTextItem(const QPointF &at, const QTextItem &item) override
    {
        const QString text = item.text().trimmed();
        if (text.isEmpty())
            return;
        const QFontMetricsF metrics(item.font());
        // The point given is on the baseline, so the box starts one ascent above it: baseline 20,
        // ascent 12 and descent 3 give a box from 8 to 23.
        const QRectF line(at.x(), at.y() - metrics.ascent(), item.width(),
                          metrics.ascent() + metrics.descent());
        QColor colour = m_pen;
        // A pen of alpha 0.5 under a painter opacity of 0.5 is recorded with alpha 0.25.
        colour.setAlphaF(colour.alphaF() * m_opacity);
        m_record->texts.append({text, colour, item.font(), m_transform.mapRect(line)});
    }

    void drawPixmap(const QRectF &box, const QPixmap &picture, const QRectF &part) override
    {
        drawImage(box, picture.toImage(), part, Qt::AutoColor);
    }

    void drawImage(const QRectF &box, const QImage &picture, const QRectF &part,
                   Qt::ImageConversionFlags) override
    {
        // The image keeps the source's own resolution, cut to the part used and rounded outwards
        // to whole pixels; only the box is in device coordinates.
        m_record->pictures.append({picture.copy(part.toAlignedRect()), m_transform.mapRect(box)});
    }

    void drawEllipse(const QRectF &box) override
    {
        // The size is tested before the transform, so under a scaled painter a recorded mark can
        // be larger than kMark.
        if (box.width() <= kMark && box.height() <= kMark)
            m_record->marks.append(m_transform.mapRect(box));
    }

    void drawTiledPixmap(const QRectF &, const QPixmap &, const QPointF &) override { }
    // Areas and lines are measured from the drawn pixels where they matter.
    void drawPath(const QPainterPath &) override { }
    void drawPolygon(const QPointF *, int, PolygonDrawMode) override { }
    void drawPolygon(const QPoint *, int, PolygonDrawMode) override { }
    void drawLines(const QLineF *, int) override { }
    void drawLines(const QLine *, int) override { }
    void drawPoints(const QPointF *, int) override { }
    void drawPoints(const QPoint *, int) override { }
    void drawRects(const QRectF *, int) override { }
    void drawRects(const QRect *, int) override { }

private:
    PaintRecord *m_record;
    QTransform m_transform;
    QColor m_pen = Qt::black;
    qreal m_opacity = 1.0;
};

} // namespace

PaintRecord::PaintRecord(const QSize &size)
    : m_size(size)
    , m_engine(std::make_unique<RecordingEngine>(this))
{
}

// Defined here because deleting the engine needs the full QPaintEngine type, which the header only
// declares.
PaintRecord::~PaintRecord() = default;

QPaintEngine *PaintRecord::paintEngine() const
{
    return m_engine.get();
}

int PaintRecord::metric(PaintDeviceMetric metric) const
{
    switch (metric) {
    case PdmWidth:
        return m_size.width();
    case PdmHeight:
        return m_size.height();
    case PdmWidthMM:
        // Millimetres follow from 96 dots per inch and must agree with the dpi below: 960 px give
        // 254 mm.
        return qRound(m_size.width() * 25.4 / 96);
    case PdmHeightMM:
        return qRound(m_size.height() * 25.4 / 96);
    case PdmNumColors:
        return INT_MAX;
    case PdmDepth:
        return 32;
    case PdmDpiX:
    case PdmDpiY:
    case PdmPhysicalDpiX:
    case PdmPhysicalDpiY:
        return 96;
    case PdmDevicePixelRatio:
        return 1;
    case PdmDevicePixelRatioScaled:
        // Qt divides this metric by the same scale, so returning the scale itself means a pixel
        // ratio of 1.
        return int(QPaintDevice::devicePixelRatioFScale());
    }
    return 0;
}
