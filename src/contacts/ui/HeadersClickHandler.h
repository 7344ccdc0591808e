#pragma once

#include <QObject>

// Turns a left-button press on the object it filters into onHeaderClicked();
// it never consumes the event.
class HeadersClickHandler : public QObject
{
    Q_OBJECT

public:
    explicit HeadersClickHandler(QObject *parent = nullptr);

    bool eventFilter(QObject *watched, QEvent *event) override;

Q_SIGNALS:
    void onHeaderClicked();
};
