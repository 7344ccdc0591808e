#pragma once

#include "AlertWidget.h"

class Updater;

// The update banner: shown when the updater has a new version ready; its
// button quits the program so the update is installed on the way out. The
// banner creates and owns the updater.
class UpdateAlertWidget : public AlertWidget
{
    Q_OBJECT

public:
    explicit UpdateAlertWidget(QWidget *parent = nullptr, Qt::WindowFlags flags = Qt::WindowFlags());

    void prepareToShow(const QString &) override { }

    // Null until the first startUpdater().
    Updater *updater() const { return m_updater; }

public Q_SLOTS:
    void startUpdater();
    void installUpdate();

Q_SIGNALS:
    void updateAccepted();
    void readyToUpdate();

private:
    Updater *m_updater = nullptr;
};
