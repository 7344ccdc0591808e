#pragma once

#include "QZKLabel.h"

// Paints a picture scaled to the label inside an ellipse: the picture of a
// data URL (through PictureDecoder), or the default person picture when the
// URL carries none the decoder takes.
class QZKRoundPicture : public QZKLabel
{
    Q_OBJECT

public:
    explicit QZKRoundPicture(QWidget *parent = nullptr);

    void setDataUrl(const QString &dataUrl);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QPixmap m_picture;
};
