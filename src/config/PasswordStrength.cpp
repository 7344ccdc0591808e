/*
 * Estimates how many guesses a password needs, as a base-10 logarithm, and puts such a number into
 * Russian sentences. guessesLog10 gathers the user's words, runs zxcvbn on the password and, when
 * it holds Russian letters, on the same keys of the Latin layout, and keeps the smaller result.
 * The texts all rest on durationText, which divides the guesses by one card's speed; the two
 * refusal texts first compare with the minimum they are given. The layout table is the only thing
 * kept between calls.
 */
#include "PasswordStrength.h"

#include "OrganisationPolicy.h"
#include "settings_logging.h"

#include <QHash>
#include <QLibrary>
#include <QRegularExpression>

#include <zxcvbn.h>

#include <cmath>
#include <vector>

const QString PasswordStrength::kMinGuessesKey = QStringLiteral("password/minGuessesLog10");

namespace {

constexpr double kLog10Of2 = 0.30102999566398120;
constexpr double kMinute = 60.0;
constexpr double kHour = 3600.0;
constexpr double kDay = 86400.0;
constexpr double kYear = 365.25 * kDay;
constexpr double kMonth = kYear / 12.0;

// The Russian layout's keys as the Latin layout has them.
const QHash<QChar, QChar> &latinOfRussianKeys()
{
    // Built once, on the first call; after that the table is only read.
    static const QHash<QChar, QChar> table = [] {
        const QString russian = QStringLiteral("йцукенгшщзхъфывапролджэячсмитьбюё"
                                               "ЙЦУКЕНГШЩЗХЪФЫВАПРОЛДЖЭЯЧСМИТЬБЮЁ");
        const QString latin = QStringLiteral("qwertyuiop[]asdfghjkl;'zxcvbnm,.`"
                                             "QWERTYUIOP{}ASDFGHJKL:\"ZXCVBNM<>~");
        QHash<QChar, QChar> keys;
        // The two strings are read in step: й at index 0 gives q, ё at index 32 gives the
        // backtick. A letter added to one needs its key at the same index of the other, or the
        // pairs after it shift.
        for (int i = 0; i < russian.size(); ++i)
            keys.insert(russian.at(i), latin.at(i));
        return keys;
    }();
    return table;
}

// The same keys on the Latin layout; the text itself when none of it is Russian.
QString onLatinLayout(const QString &text, bool *changed)
{
    QString latin = text;
    *changed = false;
    const QHash<QChar, QChar> &keys = latinOfRussianKeys();
    // Only characters found in the table change, so mixed text keeps its digits and Latin letters:
    // "Привет1" becomes "Ghbdtn1".
    for (QChar &c : latin) {
        const auto key = keys.constFind(c);
        if (key != keys.constEnd()) {
            c = *key;
            *changed = true;
        }
    }
    return latin;
}

// Debian's libzxcvbn0, loaded for each estimate and let go after it: its
// tables (1.4 MB) would otherwise stay resident for the whole session after
// the one estimate of the sign-in.
class LoadedEstimator
{
public:
    LoadedEstimator()
        : m_library(QStringLiteral("zxcvbn"), 0)
    {
        // The first resolve also loads the library. On failure m_match stays null, which bitsOf
        // checks before each call.
        m_match = reinterpret_cast<Match>(m_library.resolve("ZxcvbnMatch"));
        if (!m_match)
            qCCritical(lcSettings).noquote() << "no password estimator:" << m_library.errorString();
    }
    ~LoadedEstimator()
    {
        // The function pointer is dead once the library is unloaded, so m_match must not be used
        // beyond this object.
        if (m_library.isLoaded())
            m_library.unload();
    }
    LoadedEstimator(const LoadedEstimator &) = delete;
    LoadedEstimator &operator=(const LoadedEstimator &) = delete;

    // The password's strength in bits; 0 without the estimator, so that no
    // password passes for strong unchecked.
    double bitsOf(const QString &password, const std::vector<const char *> &words) const
    {
        if (!m_match)
            return 0.0;
        // The cut counts UTF-16 units before the conversion: 100 Russian letters still go in
        // whole, as 200 bytes.
        QByteArray bytes = password.left(PasswordStrength::kMaxEstimatedLength).toUtf8();
        // The C signature lacks the const, hence the cast. The null last argument asks for no list
        // of matches, so there is none to free.
        const double bits = m_match(bytes.constData(), const_cast<const char **>(words.data()), nullptr);
        bytes.fill('\0');
        return bits;
    }

private:
    using Match = double (*)(const char *, const char *[], ZxcMatch_t **);
    QLibrary m_library;
    Match m_match = nullptr;
};

} // namespace

double PasswordStrength::minimumGuessesLog10(const QuorvelSettings::OrganisationPolicy &policy)
{
    const QVariant value = policy.value(kMinGuessesKey);
    if (!value.isValid())
        return kDefaultMinGuessesLog10;
    // The lower bound is the default itself, so a policy can only raise the minimum: 12 gives
    // 17.5, 20 stays 20 and 40 gives 30.
    return qBound(kDefaultMinGuessesLog10, value.toDouble(), kMaxMinGuessesLog10);
}

double PasswordStrength::guessesLog10(const QString &password, const QStringList &userWords)
{
    // Returns before the estimator is loaded at all.
    if (password.isEmpty())
        return 0.0;
    // The words an attacker who knows the account tries first, also on the
    // other layout and in lower case (the estimator matches case-blind).
    QList<QByteArray> storage;
    for (const QString &word : userWords) {
        const QString trimmed = word.trimmed().toLower();
        if (trimmed.size() < 3)
            continue;
        bool changed = false;
        storage << trimmed.toUtf8();
        const QString latin = onLatinLayout(trimmed, &changed);
        if (changed)
            storage << latin.toUtf8();
        // The parts of an address or a full name.
        for (const QString &part :
             trimmed.split(QRegularExpression(QStringLiteral("[\\s.@_:/-]+")), Qt::SkipEmptyParts)) {
            // "red.fox" adds "red.fox", "red" and "fox"; a word with no separator is its own only
            // part and is not added twice.
            if (part.size() >= 3 && part != trimmed)
                storage << part.toUtf8();
        }
    }
    // These pointers borrow the buffers in storage, so storage must stay unchanged until the last
    // estimate is done.
    std::vector<const char *> words;
    words.reserve(size_t(storage.size()) + 1);
    for (const QByteArray &word : qAsConst(storage))
        words.push_back(word.constData());
    // The estimator finds the end of the list by this null, also when there are no user words.
    words.push_back(nullptr);

    // One load serves both estimates below.
    const LoadedEstimator estimator;
    double bits = estimator.bitsOf(password, words);
    bool changed = false;
    QString latin = onLatinLayout(password, &changed);
    if (changed)
        bits = std::min(bits, estimator.bitsOf(latin, words));
    // onLatinLayout gave latin a buffer of its own, so this does not touch the caller's password.
    latin.fill(QLatin1Char('\0'));
    // Bits become decimal digits: 58.2 bits * 0.30103 is about 17.52, just over the default
    // minimum.
    return std::max(0.0, bits * kLog10Of2);
}

QString PasswordStrength::durationText(double guessesLog10)
{
    // The default minimum gives 10^(17.5 - 10), about 31.6 million seconds, slightly more than a
    // year, and so reads "год".
    const double seconds = std::pow(10.0, guessesLog10 - kGuessesPerSecondLog10);
    const auto count = [](double value) { return std::max(1, int(std::lround(value))); };
    if (seconds < 1.0)
        return tr("доли секунды");
    if (seconds < kMinute)
        return tr("~%n секунд", nullptr, count(seconds));
    if (seconds < kHour)
        return tr("~%n минут", nullptr, count(seconds / kMinute));
    if (seconds < kDay)
        return tr("~%n часов", nullptr, count(seconds / kHour));
    if (seconds < kMonth)
        return tr("~%n дней", nullptr, count(seconds / kDay));
    // Stopping at 0.95 of a year, 11.4 months, keeps the rounded count at 11 or less, so "~12
    // месяцев" never appears.
    if (seconds < kYear * 0.95)
        return tr("~%n месяцев", nullptr, count(seconds / kMonth));
    // From 1.5 years on the count rounds to 2 or more, so one year is always the plain word.
    if (seconds < 1.5 * kYear)
        return tr("год");
    if (seconds < 100.0 * kYear)
        return tr("~%n лет", nullptr, count(seconds / kYear));
    return tr("века");
}

QString PasswordStrength::estimateText(double guessesLog10)
{
    return tr("Подбирается за %1 на одной видеокарте").arg(durationText(guessesLog10));
}

QString PasswordStrength::ruleText(double minimumLog10)
{
    return tr("Пароль должен выдерживать подбор на одной видеокарте хотя бы %1.")
        .arg(durationText(minimumLog10));
}

QString PasswordStrength::refusalText(double guessesLog10, double minimumLog10)
{
    // Reaching the minimum exactly is enough; the empty string is the sign of acceptance.
    if (guessesLog10 >= minimumLog10)
        return QString();
    return tr("Пароль слишком простой: одна видеокарта подбирает его за %1. %2")
        .arg(durationText(guessesLog10), ruleText(minimumLog10));
}

QString PasswordStrength::shortRefusalText(double guessesLog10, double minimumLog10)
{
    if (guessesLog10 >= minimumLog10)
        return QString();
    return tr("Слишком простой: подбирается за %1, нужно хотя бы %2")
        .arg(durationText(guessesLog10), durationText(minimumLog10));
}
