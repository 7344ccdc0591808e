#include "TextScaleNotifier.h"

TextScaleNotifier *TextScaleNotifier::instance()
{
    // Lives as long as the process: places connect to it from anywhere.
    static TextScaleNotifier *notifier = new TextScaleNotifier;
    return notifier;
}
