#pragma once

#include "QPaintedWidgetClick.h"

class QLabel;
class QVBoxLayout;

// Common frame of the sign-in widget pages: one centred column that starts
// with the logo and the title, and texts that follow a language change.
class SignInPage : public QPaintedWidgetClick
{
    Q_OBJECT

public:
    explicit SignInPage(QWidget *parent = nullptr);

protected:
    // The page's column with a leading stretch, the logo and the title.
    QVBoxLayout *startColumn(const QString &titleObjectName, int bottomMargin);
    // A trailing stretch, then the bottom widget when there is one.
    static void endColumn(QVBoxLayout *column, QWidget *bottom = nullptr);
    QLabel *titleLabel() const { return m_title; }

    virtual void retranslateUi() = 0;
    void changeEvent(QEvent *event) override;

private:
    QLabel *m_logo = nullptr;
    QLabel *m_title = nullptr;
};
