#pragma once

#include <QLabel>

// The red error line of a sign-in page: plain text, centred, wrapped at a
// fixed width, and as tall as its wrapped text so that nothing is cut off.
class ErrorLine : public QLabel
{
    Q_OBJECT

public:
    static constexpr int kWidth = 400;

    explicit ErrorLine(const QString &objectName, QWidget *parent = nullptr);

    // Always the height at the line's own width, whatever the layout offers.
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
};
