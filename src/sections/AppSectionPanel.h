#pragma once

#include <QQuickWidget>

class QQmlEngine;

// The navigation bar under the left pane: a QML view of the section controller
// ("qml/Component/AppSectionPanel.qml") on the application's QML engine.
class AppSectionPanel : public QQuickWidget
{
    Q_OBJECT

public:
    static const QUrl kSource;

    // The engine is the application's, found in the singleton registry; a view
    // of its own engine when no application object is registered.
    explicit AppSectionPanel(QObject *sections, QWidget *parent = nullptr);
    AppSectionPanel(QObject *sections, QQmlEngine *engine, QWidget *parent);

    // The QML engine of the registered application object; null when none.
    static QQmlEngine *applicationEngine();

private:
    void setUp(QObject *sections);
};
