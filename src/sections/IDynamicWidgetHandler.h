#pragma once

class QWidget;

// Receives the widgets a section creates after it was loaded (pages opened
// later, dialogs), so the workspace can watch them like the first ones.
class IDynamicWidgetHandler
{
public:
    virtual void handleDynamicWidget(QWidget *widget) = 0;

protected:
    // Nothing is ever deleted through this interface.
    ~IDynamicWidgetHandler() = default;
};
