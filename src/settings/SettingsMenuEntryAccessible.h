#pragma once

class QPushButton;

// The entries of the Settings menu are checkable buttons, which Qt presents
// as check boxes; to a screen reader they are the tabs of the section's pages:
// role PageTab, selected while their page shows, pressed to open it.
class SettingsMenuEntryAccessible
{
public:
    SettingsMenuEntryAccessible() = delete;

    // Marks `entry` as a menu entry (and installs the interface's factory once).
    static void mark(QPushButton *entry);
};
