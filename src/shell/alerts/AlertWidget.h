#pragma once

#include <QWidget>

// The base of the banners of the alert strip.
class AlertWidget : public QWidget
{
    Q_OBJECT

public:
    explicit AlertWidget(QWidget *parent = nullptr, Qt::WindowFlags flags = Qt::WindowFlags());

    // The strip is about to show the banner with this text.
    virtual void prepareToShow(const QString &text) = 0;
    // What the banner says, for a screen reader: its labels' texts in order.
    QString spokenText() const;

protected:
    // Applies the style sheet of the resources under qss/Forms/Alerts/.
    void applyStyle(const QString &fileName);
};
