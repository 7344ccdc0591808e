#pragma once

#include <QObject>

// QML's "TextScale" singleton: the pages take their font sizes through the
// same scale as the style sheets and painted rows (QuorvelCommon::TextScale),
// so they follow the desktop's font size too.
class TextScaleProxy : public QObject
{
    Q_OBJECT
    Q_PROPERTY(qreal factor READ factor CONSTANT)

public:
    explicit TextScaleProxy(QObject *parent = nullptr);

    // Makes "TextScale" of "Quorvel.Common" known to every engine of the
    // process; once is enough, more calls do nothing. Whoever makes an engine
    // calls it first.
    static void registerType();

    qreal factor() const;
    // A drawn pixel size at the scale (at least 1).
    Q_INVOKABLE int px(qreal drawn) const;
};
