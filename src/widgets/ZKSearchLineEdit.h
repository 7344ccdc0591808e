#pragma once

#include <QLineEdit>

// A line edit with a search icon, tinted in the palette's highlight colour,
// at its left end.
class ZKSearchLineEdit : public QLineEdit
{
    Q_OBJECT

public:
    explicit ZKSearchLineEdit(QWidget *parent = nullptr);

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
};
