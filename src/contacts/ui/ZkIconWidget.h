#pragma once

#include "ClickableLabel.h"
#include "PictureDecoder.h"

#include <QColor>
#include <QList>

// The round avatar: a picture cut to a circle, or the initials of a name on
// the label's style-sheet background, with an optional presence dot in the
// bottom-right quarter. As a ClickableLabel it takes every press and release
// made on it, so a click on the avatar is no click on the row around it.
class ZkIconWidget : public ClickableLabel
{
    Q_OBJECT

public:
    // Pictures larger than this on either side are refused.
    static constexpr int kMaxPictureSide = PictureDecoder::kMaxSide;

    explicit ZkIconWidget(QWidget *parent = nullptr);

    // parts: a data URL split at its commas; the second part is the picture
    // in Base64. A picture that does not decode, is no raster picture or is too
    // large leaves the avatar empty (and shows no initials).
    void fromPixmapData(const QList<QByteArray> &parts);
    // Shows the initials of the name (Algorithms of the row views).
    void fromUserName(const QString &name);
    // The initials of a name: the first two characters of a single word, or the
    // first characters of the first two words; upper-cased.
    static QString initialsOf(const QString &name);

    // Online shows a filled dot, offline a ring (not told by colour alone),
    // both in the palette's colours when painted.
    void setOnline(bool online) { m_online = online; }
    bool online() const { return m_online; }
    void setDrawStatus(bool draw) { m_drawStatus = draw; }
    bool drawStatus() const { return m_drawStatus; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    // The side of the square inside the circle, of the avatar's side.
    static constexpr qreal kInitialsRoom = 0.7;

    // Whether the initials were too large for the circle and drawn smaller.
    bool paintFittedInitials();
    void paintStatus(QPainter &painter) const;

    bool m_drawStatus = false;
    bool m_online = false;
};
