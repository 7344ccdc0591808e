#pragma once

#include <QHash>
#include <QPointer>
#include <QWidget>

class AlertWidget;
class QStackedWidget;

// The strip of banners at the top of the main window: a stack of named
// banners that hides itself while it shows none. A banner that comes to the
// front is announced to screen readers (see Announcer).
class AlertsWidget : public QWidget
{
    Q_OBJECT

public:
    explicit AlertsWidget(QWidget *parent = nullptr, Qt::WindowFlags flags = Qt::WindowFlags());

    void addAlert(const QString &name, AlertWidget *widget, const QString &text);
    void showAlert(const QString &name, const QString &text);
    void hideAlert(const QString &name);
    void removeAlert(const QString &name);

    // The banner shown; null when none is.
    AlertWidget *currentAlert() const;
    // Whether the banner of that name is the one shown.
    bool isShowing(const QString &name) const;

public Q_SLOTS:
    void currentIndexChanged(int index);

Q_SIGNALS:
    void toggleMe(bool visible);
    // Another banner is on show, or none (after toggleMe).
    void bannerChanged();

private:
    QStackedWidget *m_stack;
    QHash<QString, QPointer<AlertWidget>> m_alerts;
};
