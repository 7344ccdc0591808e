#pragma once

#include <QQmlPropertyMap>

// QML's "Colours" singleton: every colour role of the client's palette
// (QuorvelCommon::Palette) as a property ("Colours.accent"), in the scheme of
// the moment; a binding that reads one follows a change of scheme.
class PaletteProxy : public QQmlPropertyMap
{
    Q_OBJECT
    Q_PROPERTY(QString scheme READ scheme NOTIFY schemeChanged)

public:
    explicit PaletteProxy(QObject *parent = nullptr);

    // Makes "Colours" of "Quorvel.Common" known to every engine of the
    // process; once is enough, more calls do nothing.
    static void registerType();

    // "light", "dark" or "high-contrast".
    QString scheme() const;

Q_SIGNALS:
    void schemeChanged();

private:
    void take();
};
