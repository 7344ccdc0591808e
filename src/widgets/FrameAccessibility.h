#pragma once

// Frames inside a window are plain panes to assistive tools.
//
// Qt presents every QFrame (and every subclass without an interface of its
// own) as a "frame", the role of a top-level window on the accessibility
// bus. Orca takes the nearest "frame" above the focused control for its
// window and, finding it never active, drops the focus: nothing is said of
// a control inside a frame. A frame that is a window keeps Qt's interface.
// The handle between a splitter's panes is their separator.
class FrameAccessibility
{
public:
    FrameAccessibility() = delete;

    // Installs the interface factory; a second call does nothing. Called
    // once by the process set-up.
    static void install();
};
