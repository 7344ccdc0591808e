#pragma once

#include <QQuickWidget>

class QmlPage;

// The navigation bar under the left pane: a QML view of the section controller
// ("qml/Component/AppSectionPanel.qml") on the window's shared QML engine,
// which reads the controller as "sections". Made while a QmlPage::Ahead
// lives, its objects are made a slice at a time; shown before that, the bar
// is finished at once.
class AppSectionPanel : public QQuickWidget
{
    Q_OBJECT

public:
    static const QUrl kSource;

    explicit AppSectionPanel(QObject *sections, QWidget *parent = nullptr);

    // Whether the bar's objects are still being made (see above).
    bool isBuilding() const;

Q_SIGNALS:
    // The bar's objects made ahead are done (or the page failed to build).
    void built();

private:
    QmlPage *m_page = nullptr;
};
