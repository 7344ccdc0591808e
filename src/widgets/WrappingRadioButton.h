#pragma once

#include <QRadioButton>

class QStyleOptionButton;

// A radio button whose caption wraps at word breaks when the box is narrower
// than the caption: a long caption in a narrow pane takes more lines
// instead of widening the pane past its view. Drawn by the style, with the
// style sheet's indicator, like any radio button; the whole button takes clicks.
class WrappingRadioButton : public QRadioButton
{
    Q_OBJECT

public:
    explicit WrappingRadioButton(const QString &text, QWidget *parent = nullptr);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    bool hasHeightForWidth() const override;
    int heightForWidth(int width) const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    bool hitButton(const QPoint &pos) const override;

private:
    // The option with the caption broken into lines that fit width.
    QStyleOptionButton optionFor(int width) const;
    QSize sizeFor(const QStyleOptionButton &option) const;
};
