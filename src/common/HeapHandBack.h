#pragma once

#include <QElapsedTimer>
#include <QFutureWatcher>
#include <QObject>
#include <QTimer>

#include <functional>

namespace QuorvelCommon {

// Gives the allocator's free pages back to the system once a person's input
// has stopped for a while. What a click or a key sets off (a section's first
// pages, a conversation opened, a search) frees memory the allocator keeps:
// the heap's free top up to the limit tuneAllocator sets, and whole free
// pages between blocks still in use, in every thread's heap. Once no input
// came for quietMs, they are handed back on a worker thread, once per spell
// of input; while a person clicks or types nothing is handed back, so the
// pages the next step needs are still there. Pages handed back cost a fault
// each when the heap grows again (a later visit of a section after a pause
// takes 10-20 ms more of the GUI thread), so hand-backs come at least
// leastGapMs apart: one that falls sooner waits for that.
class HeapHandBack : public QObject
{
    Q_OBJECT

public:
    static constexpr int kQuietMs = 1000;
    static constexpr int kLeastGapMs = 5 * 60 * 1000;
    using Work = std::function<void()>;

    // handBack runs on a thread of the global pool; by default it gives the
    // allocator's free pages back.
    explicit HeapHandBack(QObject *parent = nullptr, Work handBack = {}, int quietMs = kQuietMs,
                          int leastGapMs = kLeastGapMs);
    // A hand-back that runs is waited for: it never outlives this object.
    ~HeapHandBack() override;

    // Watches the application's input; a second call does nothing. Called
    // once by the process set-up.
    static void install();

    // Input came (or work that leaves freed memory behind): the hand-back
    // follows once it has been quiet for quietMs.
    void poke();

Q_SIGNALS:
    // A hand-back ran to its end.
    void handedBack();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void handBack();

    Work m_work;
    const int m_quietMs;
    const int m_leastGapMs;
    // Since the last hand-back started (invalid before the first).
    QElapsedTimer m_sinceLast;
    QTimer m_quiet;
    QFutureWatcher<void> m_running;
    // Input came while a hand-back ran: another follows the next quiet spell.
    bool m_pokedWhileRunning = false;
};

} // namespace QuorvelCommon
