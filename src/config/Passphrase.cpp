/*
 * Makes random passphrases by joining words drawn from a word list with hyphens. The list is read
 * and filtered once per path, its size sets the starting word count, and a draw is returned only
 * if PasswordStrength rates it high enough. An empty string means that no phrase could be made.
 */
#include "Passphrase.h"

#include "PasswordStrength.h"

#include <QFile>
#include <QHash>
#include <QMutex>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QSet>

#include <cmath>

namespace {

// A word list is a few megabytes at most.
constexpr qint64 kMaxListBytes = 16 * 1024 * 1024;

} // namespace

QString Passphrase::defaultWordList()
{
    return QStringLiteral("/usr/share/dict/american-english");
}

QStringList Passphrase::wordsOf(const QString &path)
{
    static QMutex mutex;
    static QHash<QString, QStringList> lists;
    // Held during the file read too, so two threads cannot load the same list twice.
    QMutexLocker lock(&mutex);
    const auto known = lists.constFind(path);
    if (known != lists.constEnd())
        return *known;

    QStringList words;
    QFile file(path);
    if (file.open(QIODevice::ReadOnly) && file.size() <= kMaxListBytes) {
        static const QRegularExpression plain(QStringLiteral("^[a-z]{4,8}$"));
        QSet<QString> seen;
        while (!file.atEnd()) {
            const QString word = QString::fromUtf8(file.readLine(256)).trimmed();
            if (plain.match(word).hasMatch() && !seen.contains(word)) {
                seen.insert(word);
                words << word;
            }
        }
    }
    // A file that cannot be opened or is too large is kept as an empty list and not tried again.
    lists.insert(path, words);
    return words;
}

int Passphrase::wordCountFor(double minimumLog10, int listSize)
{
    // log10(1) is 0, which the division below cannot take.
    if (listSize < 2)
        return kMaxWords;
    const double perWord = std::log10(double(listSize));
    // With 10000 words each adds 4, so a minimum of 14 gives ceil(3.5) + 1 = 5 words before the
    // cap.
    return qBound(1, int(std::ceil(minimumLog10 / perWord)) + 1, kMaxWords);
}

QString Passphrase::generate(double minimumLog10, const QString &wordListPath)
{
    const QStringList words = wordsOf(wordListPath);
    if (words.size() < kMinListSize)
        return QString();
    QRandomGenerator *random = QRandomGenerator::system();
    int count = wordCountFor(minimumLog10, words.size());
    // The estimator may find a phrase of common words easier than the list
    // size says: such a draw is dropped, and after a few a word is added.
    for (int attempt = 0; count <= kMaxWords; ++attempt) {
        QStringList chosen;
        for (int i = 0; i < count; ++i)
            chosen << words.at(int(random->bounded(quint32(words.size()))));
        const QString phrase = chosen.join(QLatin1Char('-'));
        if (PasswordStrength::guessesLog10(phrase) >= minimumLog10)
            return phrase;
        // Attempts 0 to 7 use the starting count, 8 to 15 one word more, until the count passes
        // kMaxWords.
        if (attempt % 8 == 7)
            ++count;
    }
    return QString();
}
