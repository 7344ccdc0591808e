#pragma once

#include <QCoreApplication>
#include <QString>
#include <QStringList>

namespace QuorvelSettings {
class OrganisationPolicy;
}

// How many guesses a password needs, as an estimator that knows common
// passwords, words, names, dates, keyboard walks and repeats counts them, and
// what that means for someone who holds the server's copy of the private key
// (one check of a guess is one fast hash, so one graphics card tries about
// 10^10 guesses a second).
//
// The estimate is a lower bound of the work, never the password itself:
// nothing here logs or keeps what it is given.
class PasswordStrength
{
    Q_DECLARE_TR_FUNCTIONS(PasswordStrength)

public:
    // Guesses a second of one current graphics card against a fast hash.
    static constexpr double kGuessesPerSecondLog10 = 10.0;
    // The default minimum: a year of that card (10^10 * 31,557,600 guesses,
    // about 58 bits).
    static constexpr double kDefaultMinGuessesLog10 = 17.5;
    // The most an organisation may ask for (any more refuses passphrases of
    // reasonable length).
    static constexpr double kMaxMinGuessesLog10 = 30.0;
    // Characters past this count add nothing to the estimate: it stays fast
    // whatever is pasted, and a longer password is only ever underrated.
    static constexpr int kMaxEstimatedLength = 100;
    // The policy key of the minimum, as a base-10 logarithm of guesses.
    static const QString kMinGuessesKey;

    // The minimum the organisation's policy sets, else the default.
    static double minimumGuessesLog10(const QuorvelSettings::OrganisationPolicy &policy);

    // The base-10 logarithm of the guesses the password needs. userWords
    // (a login, a name, an address) count as words an attacker tries first.
    // A password typed on the Russian layout by mistake is counted as what
    // the same keys give on the Latin one, whichever needs fewer guesses.
    static double guessesLog10(const QString &password, const QStringList &userWords = QStringList());

    // How long one graphics card needs, in words: "~20 секунд", "~3 года",
    // "века".
    static QString durationText(double guessesLog10);
    // The sentence shown as the person types: "Подбирается за ~20 секунд на
    // одной видеокарте".
    static QString estimateText(double guessesLog10);
    // The rule in force in words: "Пароль должен выдерживать подбор хотя бы
    // 1 год на одной видеокарте".
    static QString ruleText(double minimumLog10);
    // Why a password is refused; empty when it meets the minimum.
    static QString refusalText(double guessesLog10, double minimumLog10);
    // The same in one short line, for the help line under a field.
    static QString shortRefusalText(double guessesLog10, double minimumLog10);
};
