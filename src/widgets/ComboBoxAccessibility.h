#pragma once

// Combo boxes tell a screen reader the chosen item as their text.
//
// Orca reads what a combo box holds from the selection of its list, else
// from the box's text; Qt 5.15's AT-SPI bridge offers neither (no selection
// interface at all, no text on a box that cannot be edited), so reaching a
// box said its label and role without the item chosen. The interface is
// Qt's own otherwise: the list as its child (with the line edit of an
// editable box), the same actions, the chosen item as its name and value.
class ComboBoxAccessibility
{
public:
    ComboBoxAccessibility() = delete;

    // Installs the interface factory; a second call does nothing. Called
    // once by the process set-up.
    static void install();
};
