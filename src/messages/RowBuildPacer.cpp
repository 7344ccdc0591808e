/*
 * Limits how long row widgets are built in one go. The first mayBuild of a turn opens it and
 * starts the clock, later calls compare against the budget, and a queued call closes the turn.
 */
#include "RowBuildPacer.h"

#include <QCoreApplication>
#include <QElapsedTimer>

namespace {

int budgetMs = RowBuildPacer::kDefaultBudget;
bool turnOpen = false;

QElapsedTimer &turnClock()
{
    static QElapsedTimer clock;
    return clock;
}

} // namespace

bool RowBuildPacer::mayBuild()
{
    // Without an application no queued call could end the turn, so nothing is limited.
    if (!QCoreApplication::instance())
        return true;
    if (!turnOpen) {
        turnOpen = true;
        turnClock().start();
        // The turn ends once the events posted so far are handled.
        QMetaObject::invokeMethod(
            QCoreApplication::instance(), [] { turnOpen = false; }, Qt::QueuedConnection);
        return true;
    }
    // Strictly less, so a budget of 0 refuses every call after the turn's first.
    return turnClock().nsecsElapsed() < qint64(budgetMs) * 1000000;
}

void RowBuildPacer::setBudget(int milliseconds)
{
    budgetMs = qMax(0, milliseconds);
}

int RowBuildPacer::budget()
{
    return budgetMs;
}
