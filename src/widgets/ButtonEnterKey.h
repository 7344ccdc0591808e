#pragma once

// Enter and Return press the push button that has focus, as Space does,
// wherever it is (Qt does so only inside dialog boxes). The button's own
// key handling stays: a filter on it (one that asks first) still sees the key.
class ButtonEnterKey
{
public:
    ButtonEnterKey() = delete;

    // Installs the watcher on the application; a second call does nothing.
    // Called once by the process set-up.
    static void install();
};
