#pragma once

#include <QQuickWidget>

class QmlPage;

// The navigation bar under the left pane: a QML view of the section controller
// ("qml/Component/AppSectionPanel.qml") on the window's shared QML engine,
// which reads the controller as "sections".
class AppSectionPanel : public QQuickWidget
{
    Q_OBJECT

public:
    static const QUrl kSource;

    explicit AppSectionPanel(QObject *sections, QWidget *parent = nullptr);

private:
    QmlPage *m_page = nullptr;
};
