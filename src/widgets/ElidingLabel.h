#pragma once

#include "QZKLabel.h"

// A one-line label that, short of room, draws its text shortened with an
// ellipsis instead of asking for the whole width. text() and the accessible
// name stay whole; a shortened text shows whole in the tooltip.
class ElidingLabel : public QZKLabel
{
    Q_OBJECT

public:
    explicit ElidingLabel(QWidget *parent = nullptr);

    QSize minimumSizeHint() const override;
    // The text as drawn in the label's present width.
    QString drawnText() const;
    // A shorter form shown whole where the text does not fit ("3" for
    // "3 собеседника"): the label is then never narrower than it.
    void setShortText(const QString &text);

protected:
    bool event(QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    QRect textRect() const;

    QString m_shortText;
};
