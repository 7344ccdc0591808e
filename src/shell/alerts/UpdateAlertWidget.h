#pragma once

#include "AlertWidget.h"

class QLabel;
class QPushButton;
class Updater;

// The update banner: shown when the updater has a new version ready; its
// button confirms that version, and the program quits so that it is
// installed on the way out and started again. A client built without an
// update key only announces new versions: the banner then says so and its
// button just hides it. The banner creates and owns the updater.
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

protected:
    // A key on the button asks first (see the .cpp).
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void showInstallTexts();
    void showAnnouncementTexts();

    Updater *m_updater = nullptr;
    QLabel *m_textLabel = nullptr;
    QLabel *m_helpLabel = nullptr;
    QPushButton *m_button = nullptr;
    // The button installs (not only hides the banner).
    bool m_installs = false;
};
