#pragma once

#include <QPushButton>

class QStyleOptionButton;

// A push button whose caption wraps at word breaks when the button is
// narrower than the caption: a long caption in a narrow pane takes more
// lines instead of widening the pane past its view. On one line it is
// drawn and measured as any push button.
class WrappingPushButton : public QPushButton
{
    Q_OBJECT

public:
    explicit WrappingPushButton(const QString &text, QWidget *parent = nullptr);

    QSize minimumSizeHint() const override;
    bool hasHeightForWidth() const override;
    int heightForWidth(int width) const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    // The caption broken into the lines a button of width has room for.
    QString captionLines(int width) const;
    // The size the style gives the button with the caption on those lines.
    QSize sizeFor(const QString &lines) const;
};
