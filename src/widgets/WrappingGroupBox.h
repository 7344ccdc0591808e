#pragma once

#include <QGroupBox>

// A group box whose title wraps at word breaks when the box is narrower
// than it: a long title in a narrow pane takes more lines, and the box's
// contents move down by as much, instead of widening the pane past its
// view. On one line it is drawn as any group box.
class WrappingGroupBox : public QGroupBox
{
    Q_OBJECT

public:
    explicit WrappingGroupBox(QWidget *parent = nullptr);

    QSize minimumSizeHint() const override;

protected:
    bool event(QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    // Where the title starts, and the room it has in a box of width.
    QRect titleRect() const;
    QString titleLines(int width) const;
    // Moves the contents down by the title's lines past the first.
    void makeRoomForTitle();

    int m_contentsTop = -1;
};
