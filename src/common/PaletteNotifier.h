#pragma once

#include <QObject>

// Tells that the colour scheme (Palette) changed, after the style sheets and
// Qt's palette took it. Colours taken in other ways are taken again by
// whoever connects to it.
class PaletteNotifier : public QObject
{
    Q_OBJECT

public:
    static PaletteNotifier *instance();

Q_SIGNALS:
    void changed();

private:
    PaletteNotifier() = default;
};
