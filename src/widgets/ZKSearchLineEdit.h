#pragma once

#include <QLineEdit>

// A line edit with a search icon at its left end, in the palette's muted
// text colour (3:1 against the field in every scheme).
class ZKSearchLineEdit : public QLineEdit
{
    Q_OBJECT

public:
    explicit ZKSearchLineEdit(QWidget *parent = nullptr);

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
};
