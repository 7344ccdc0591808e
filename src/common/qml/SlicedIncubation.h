#pragma once

#include <QObject>
#include <QQmlIncubationController>
#include <QTimer>

// Builds the QML objects asked for asynchronously (pages built ahead, list
// rows beyond what a view shows) a slice at a time: at most kSliceMs of
// object creation per turn of the event loop, so that input and painting
// never wait longer for it. Installed on the shared engine.
class SlicedIncubation : public QObject, public QQmlIncubationController
{
public:
    static constexpr int kSliceMs = 4;

    explicit SlicedIncubation(QObject *parent = nullptr);

protected:
    void incubatingObjectCountChanged(int count) override;

private:
    void incubateSlice();

    QTimer m_turn;
};
