#pragma once

#include "AlertWidget.h"

class QLabel;
class QPushButton;

// The banner after a sign-in with a password below the organisation's
// minimum: how long one graphics card needs for it with the server's copy of
// the private key, a button to the password change, and, unless the
// organisation requires the change, one that puts the banner away.
class WeakPasswordAlertWidget : public AlertWidget
{
    Q_OBJECT

public:
    // Its name in the banner strip.
    static const QString kAlertName;

    explicit WeakPasswordAlertWidget(QWidget *parent = nullptr, Qt::WindowFlags flags = Qt::WindowFlags());

    void prepareToShow(const QString &) override { }
    // The estimate of the password signed in with and the rule in force;
    // required: the change comes before anything else.
    void setEstimate(double guessesLog10, double minimumLog10, bool required);

Q_SIGNALS:
    void changeRequested();
    void dismissed();

protected:
    void changeEvent(QEvent *event) override;

private:
    void retranslateUi();

    double m_guessesLog10 = 0;
    double m_minimumLog10 = 0;
    bool m_required = false;
    QLabel *m_textLabel = nullptr;
    QLabel *m_helpLabel = nullptr;
    QPushButton *m_change = nullptr;
    QPushButton *m_later = nullptr;
};
