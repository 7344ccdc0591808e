#include "SlicedIncubation.h"

SlicedIncubation::SlicedIncubation(QObject *parent)
    : QObject(parent)
{
    // A slice per turn, with the loop's other events between slices.
    m_turn.setInterval(1);
    connect(&m_turn, &QTimer::timeout, this, &SlicedIncubation::incubateSlice);
}

void SlicedIncubation::incubatingObjectCountChanged(int count)
{
    if (count > 0 && !m_turn.isActive())
        m_turn.start();
    else if (count == 0)
        m_turn.stop();
}

void SlicedIncubation::incubateSlice()
{
    incubateFor(kSliceMs);
    if (incubatingObjectCount() == 0)
        m_turn.stop();
}
