#pragma once

// Stacks of pages (QStackedWidget) are plain panes to assistive tools.
//
// Qt presents a stack as a "layered pane", which Orca speaks as the context
// of every control inside it whenever focus enters one ("layered pane",
// "layered pane", "Message text"); a pane without a name is passed over as
// layout. The interface keeps what a stack shows: its current page.
class StackAccessibility
{
public:
    StackAccessibility() = delete;

    // Installs the interface factory; a second call does nothing. Called
    // once by the process set-up.
    static void install();
};
