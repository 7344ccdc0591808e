#pragma once

#include <QLabel>

// A label that draws its own text shortened with an ellipsis to its width.
// The inherited QLabel text is left alone.
class ZKElidedLabel : public QLabel
{
    Q_OBJECT

public:
    explicit ZKElidedLabel(QWidget *parent = nullptr);
    explicit ZKElidedLabel(const QString &text, QWidget *parent = nullptr);

    void setText(const QString &text);
    QString elidedText() const;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QString m_text;
};
