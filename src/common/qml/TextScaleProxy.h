#pragma once

#include <QJSValue>
#include <QObject>

class QJSEngine;

// QML's "TextScale" singleton: the pages take their font sizes through the
// same scale as the style sheets and painted rows (QuorvelCommon::TextScale),
// so they follow the desktop's font size too, also when it changes while the
// pages are open.
class TextScaleProxy : public QObject
{
    Q_OBJECT
    Q_PROPERTY(qreal factor READ factor NOTIFY factorChanged)
    // "TextScale.px(drawn)": a drawn pixel size at the scale (at least 1). A
    // function held by a property rather than an invokable method: a binding
    // that calls it reads the property, so it is evaluated again when the
    // scale changes.
    Q_PROPERTY(QJSValue px READ px NOTIFY factorChanged)

public:
    explicit TextScaleProxy(QJSEngine *engine, QObject *parent = nullptr);

    // Makes "TextScale" of "Quorvel.Common" known to every engine of the
    // process; once is enough, more calls do nothing. Whoever makes an engine
    // calls it first.
    static void registerType();

    qreal factor() const;
    QJSValue px() const;

Q_SIGNALS:
    void factorChanged();

private:
    void makePx();

    QJSEngine *m_engine;
    QJSValue m_px;
};
