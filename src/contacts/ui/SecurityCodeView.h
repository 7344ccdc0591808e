#pragma once

#include <QString>
#include <QWidget>

class QLabel;
class QPushButton;

// A security code as people compare it: 60 digits in 12 groups of five,
// three lines of four groups in a fixed-width font, selectable with the mouse
// and the keyboard, with a button that copies it. Screen readers hear the
// groups one by one.
class SecurityCodeView : public QWidget
{
    Q_OBJECT

public:
    explicit SecurityCodeView(QWidget *parent = nullptr);

    // The 60 digits; empty shows that there is no code (no key).
    void setCode(const QString &digits);
    // The digits' pixel size (20 by default; smaller in narrow windows).
    void setDigitSize(int pixels);
    QString code() const { return m_code; }
    // The groups as shown, separated by spaces (what the button copies).
    QString groupedText() const;

    QLabel *digitsLabel() const { return m_digits; }
    // Says that there is no code (shown instead of the digits).
    QLabel *noCodeLabel() const { return m_none; }
    QPushButton *copyButton() const { return m_copy; }

Q_SIGNALS:
    void copied();

protected:
    void changeEvent(QEvent *event) override;

private:
    void retranslate();

    QString m_code;
    QLabel *m_digits;
    QLabel *m_none;
    QPushButton *m_copy;
};
