#pragma once

// A page that answers the Escape key pressed in the main window.
class IPressEscape
{
public:
    virtual ~IPressEscape() = default;
    virtual void onPressEscape() = 0;
};
