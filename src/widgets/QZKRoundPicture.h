#pragma once

#include "QZKLabel.h"

// Paints a picture scaled to the label inside an ellipse: the PNG of a data
// URL, or the default person picture when the URL carries none.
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
