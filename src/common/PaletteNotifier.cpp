#include "PaletteNotifier.h"

PaletteNotifier *PaletteNotifier::instance()
{
    // Lives as long as the process: places connect to it from anywhere.
    static PaletteNotifier *notifier = new PaletteNotifier;
    return notifier;
}
