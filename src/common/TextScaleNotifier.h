#pragma once

#include <QObject>

// Tells that the text scale (TextScale) changed, after the style sheets and
// fonts it set were brought to the new scale. Sizes taken from the scale in
// other ways are taken again by whoever connects to it.
class TextScaleNotifier : public QObject
{
    Q_OBJECT

public:
    static TextScaleNotifier *instance();

Q_SIGNALS:
    void changed();

private:
    TextScaleNotifier() = default;
};
