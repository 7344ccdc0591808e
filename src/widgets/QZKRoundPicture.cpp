/*
 * Fills an ellipse with a picture that setDataUrl chooses. The pixmap is kept at its own size and
 * each paint scales a copy, so resizing does not degrade it.
 */
#include "QZKRoundPicture.h"

#include "PictureDecoder.h"
#include "SharedDefaults.h"

#include <QPainter>

QZKRoundPicture::QZKRoundPicture(QWidget *parent)
    : QZKLabel(parent)
{
    setDataUrl(QString());
}

void QZKRoundPicture::setDataUrl(const QString &dataUrl)
{
    const QImage picture = PictureDecoder::decodeDataUrl(dataUrl.toLatin1());
    m_picture = picture.isNull() ? QPixmap() : QPixmap::fromImage(picture);
    if (m_picture.isNull())
        m_picture.load(SharedDefaults::picturePath(QStringLiteral("contact-list/personal.png")));
    update();
}

void QZKRoundPicture::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.setPen(Qt::NoPen);
    // The scaled picture is exactly as large as the label, so the brush does not repeat inside the
    // ellipse. The proportions give way: 200x100 becomes 50x50 in a label of 50x50.
    painter.setBrush(QBrush(m_picture.scaled(size(), Qt::IgnoreAspectRatio, Qt::SmoothTransformation)));
    painter.drawEllipse(rect());
}

#include "moc_QZKRoundPicture.cpp"
