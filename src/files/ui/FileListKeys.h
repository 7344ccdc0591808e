#pragma once

class QListWidget;

namespace FileSystem {

// Enter on a list of stored files does what a double-click on the current
// row does (save the file), as the keyboard's way to it.
void activateOnEnter(QListWidget *list);

} // namespace FileSystem
