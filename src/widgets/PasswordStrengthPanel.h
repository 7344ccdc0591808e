#pragma once

#include <QPointer>
#include <QTimer>
#include <QWidget>

#include <functional>

class QLabel;
class QLineEdit;
class QPushButton;

// Under a field where a new password is chosen: the rule in force, how long
// one graphics card needs to guess what is typed (updated as the person
// types, spoken to a screen reader when typing pauses), and a generated
// passphrase that fills the field (and its confirmation) and can be copied.
//
// The form asks refusal() before it sends a password anywhere.
class PasswordStrengthPanel : public QWidget
{
    Q_OBJECT

public:
    // How long typing pauses before the estimate is spoken.
    static constexpr int kAnnounceDelayMs = 1200;

    // password: the field watched; confirm: the confirmation field a
    // generated phrase also fills (may be null); minimumLog10: the rule in
    // force (PasswordStrength::minimumGuessesLog10).
    PasswordStrengthPanel(QLineEdit *password, QLineEdit *confirm, double minimumLog10,
                          QWidget *parent = nullptr);

    // Words of the account an attacker tries first (login, name, address),
    // read at each estimate.
    void setUserWords(std::function<QStringList()> words);

    double minimumLog10() const { return m_minimumLog10; }
    // The estimate of the password in the field.
    double guessesLog10() const;
    // Why the password in the field may not be chosen; empty when it may.
    QString refusal() const;

    bool hasHeightForWidth() const override;
    int heightForWidth(int width) const override;
    // Takes the height the texts need at a fixed width; called by the panel
    // itself on every change, and by a page after it fixed the width.
    void fitHeight();

Q_SIGNALS:
    // A generated phrase was put into the fields.
    void passphraseFilled();

public Q_SLOTS:
    // Fills the fields with a new passphrase and shows it.
    void generatePassphrase();
    void copyPassphrase();

protected:
    void changeEvent(QEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    void updateEstimate();
    void retranslateUi();
    QStringList userWords() const;

    QPointer<QLineEdit> m_password;
    QPointer<QLineEdit> m_confirm;
    double m_minimumLog10;
    std::function<QStringList()> m_userWords;
    QLabel *m_rule = nullptr;
    QLabel *m_estimate = nullptr;
    QPushButton *m_generate = nullptr;
    QWidget *m_phraseRow = nullptr;
    QLabel *m_phrase = nullptr;
    QPushButton *m_copy = nullptr;
    QTimer m_announce;
    // What the panel last put as the field's description.
    QString m_description;
};
