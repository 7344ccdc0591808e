#pragma once

// A menu opened from the keyboard (the menu key, Shift+F10, Enter on a
// message) starts on its first entry, as a desktop's menus do: a screen
// reader says the menu and that entry, and Up, Down and Enter work at once.
// Opened with the mouse, a menu starts on nothing, as before.
namespace KeyboardMenuEntry {

void install();

} // namespace KeyboardMenuEntry
