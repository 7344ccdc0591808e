#pragma once

#include <QString>

class QZKLabel;

// The picture buttons of a conversation pane (call, conference, menu, attach,
// self-destruct, send) are clickable labels. This makes one a button for the
// keyboard and for assistive tools, changing nothing a mouse user sees: it is
// named (by the text of its tooltip), reached by Tab (a click leaves the
// focus where it was), pressed by Space or Enter, and its accessible
// interface is a button whose press action does what a click does.
namespace PaneButton {

// May be called again (a language change renames it).
void make(QZKLabel *label, const QString &name);

} // namespace PaneButton
