#pragma once

// How much of one event-loop turn building the history's row widgets may
// take. A page of heavy rows (files, pictures) is built over a few turns,
// the window drawn between them, rather than in one long turn: the first
// widget of a turn is always built, the next ones while the turn's budget
// lasts. What is not built yet is built in a later turn.
class RowBuildPacer
{
public:
    // True when another row widget may be built in this turn (the first
    // call of a turn starts its clock).
    static bool mayBuild();
    // The budget of a turn in milliseconds; 0 builds one widget a turn.
    static void setBudget(int milliseconds);
    static int budget();

    static constexpr int kDefaultBudget = 4;
};
