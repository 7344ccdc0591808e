// Words, their forms and the rule of a match: what a person types finds what
// was written, whatever its case, accents or word form, and the index's terms
// always hold the candidates the rule needs.

#include "MessageMatcher.h"
#include "SearchQuery.h"
#include "SearchText.h"
#include "TestRunner.h"
#include "WordStemmer.h"
#include "WordTerms.h"

#include <QtTest>

// Drives the text side of search with literal words, queries and texts, from folding and word
// splitting through stems to matches, index terms and snippets. A text is cut into folded words,
// stems bring the forms of a word together, and a match comes back as ranges of the original text
// that a snippet then carries over to its own shortened text. The tests share one stemmer, which
// serves the query and the text alike, and otherwise build their own data, so they do not depend
// on each other's order. Qt Test runs a function that has a table once for each row of it.
class TestSearchWords : public QObject
{
    Q_OBJECT

    WordStemmer m_stemmer;

    // Query and text go through the same stemmer, since stems can be compared only when both sides
    // were cut by the same rules. The ranges count in the text as written, not in its folded form,
    // and an empty result means no match.
    QVector<TextRange> matchOf(const QString &query, const QString &text)
    {
        return MessageMatcher::match(SearchQuery::parse(query, m_stemmer), text, m_stemmer);
    }

private Q_SLOTS:
    void fold_data()
    {
        QTest::addColumn<QString>("word");
        QTest::addColumn<QString>("folded");
        QTest::newRow("capitals") << QStringLiteral("Встречу") << QStringLiteral("встречу");
        QTest::newRow("yo is ye") << QStringLiteral("ЁЛКА") << QStringLiteral("елка");
        // Unicode can split й into и and a combining breve just as it splits ё into е and two
        // dots. Dropping every mark would make й into и, so this row and the next hold the
        // exception.
        QTest::newRow("short i stays") << QStringLiteral("Йогурт") << QStringLiteral("йогурт");
        QTest::newRow("short i inside") << QStringLiteral("мой") << QStringLiteral("мой");
        QTest::newRow("accent") << QStringLiteral("Café") << QStringLiteral("cafe");
        // Here the accent is a character of its own, so five code units fold to four. The ligature
        // and the sharp s below go the other way: three units become four, and six become seven.
        // Positions in a folded word therefore cannot be used in the source text.
        QTest::newRow("decomposed accent") << QStringLiteral("Cafe\u0301") << QStringLiteral("cafe");
        QTest::newRow("ligature") << QStringLiteral("\uFB01le") << QStringLiteral("file");
        QTest::newRow("sharp s") << QStringLiteral("Straße") << QStringLiteral("strasse");
        QTest::newRow("digits") << QStringLiteral("QV1024") << QStringLiteral("qv1024");
    }
    void fold()
    {
        QFETCH(QString, word);
        QFETCH(QString, folded);
        QCOMPARE(SearchText::fold(word), folded);
    }

    void wordsOfText()
    {
        const QString text = QStringLiteral("Пароль от Wi-Fi: «demo», 15:00.");
        const QVector<SearchText::Word> words = SearchText::words(text);
        QStringList folded;
        QList<bool> joined;
        for (const SearchText::Word &word : words) {
            folded << word.folded;
            joined << word.joinedToPrevious;
            // Start and length must cut out of the original text the very piece that folds to this
            // word. Offsets counted in folded text would drift as soon as folding changes a
            // length.
            QCOMPARE(SearchText::fold(text.mid(word.start, word.length)), word.folded);
        }
        QCOMPARE(folded, (QStringList {"пароль", "от", "wi", "fi", "demo", "15", "00"}));
        // Joined means that punctuation without a space stands between two words: "fi" follows
        // "wi" over a hyphen and "00" follows "15" over a colon. "demo" is not joined, because a
        // space stands among the marks before it.
        QCOMPARE(joined, (QList<bool> {false, false, false, true, false, false, true}));
    }

    // Words of ASCII and of the Russian alphabet are folded on a short road
    // of their own: it must give what full case folding gives.
    void plainLettersFoldAsAnyOther()
    {
        QString letters;
        for (char16_t c = 0x21; c < 0x7F; ++c)
            letters.append(QChar(c));
        // А to я without Ё and ё, which lie outside this range. They could not be checked here
        // anyway: folding turns them into е, while toCaseFolded() keeps ё.
        for (char16_t c = 0x0410; c <= 0x044F; ++c)
            letters.append(QChar(c));
        for (const QChar c : qAsConst(letters)) {
            // Between two letters a character shows whether it continues a word or ends it: "xQZ"
            // must give "xqz", while "x-Z" must give "x" and "z".
            const QString word = QStringLiteral("x") + c + QStringLiteral("Z");
            const QVector<SearchText::Word> words = SearchText::words(word);
            QStringList folded;
            for (const SearchText::Word &found : words)
                folded << found.folded;
            QStringList expected;
            // The underscore is punctuation to QChar, so "x_Z" is expected to fall into two words.
            if (c.isLetterOrNumber())
                expected << word.toCaseFolded();
            else
                expected << QStringLiteral("x") << QStringLiteral("z");
            QCOMPARE(folded, expected);
        }
    }

    void emojiAndSurrogatesAreNoWords()
    {
        // Both special characters take two UTF-16 units. Looking at single units would lose the
        // capital A and leave "bc", while the emoji must neither become a word nor stick to one.
        const QString text = QStringLiteral("ok \U0001F600 да \U0001D400bc");
        QStringList folded;
        for (const SearchText::Word &word : SearchText::words(text))
            folded << word.folded;
        // U+1D400 is a mathematical capital A: a letter outside the first plane.
        QCOMPARE(folded, (QStringList {"ok", "да", "abc"}));
    }

    void stems_data()
    {
        QTest::addColumn<QString>("word");
        QTest::addColumn<QString>("stem");
        QTest::newRow("russian") << QStringLiteral("встречами") << QStringLiteral("встреч");
        QTest::newRow("russian other case") << QStringLiteral("встречу") << QStringLiteral("встреч");
        QTest::newRow("english") << QStringLiteral("meetings") << QStringLiteral("meet");
        // The stem need not be a beginning of its word: "happi" is not one of "happy". Code that
        // looks for stems by prefix in the written word would miss such pairs.
        QTest::newRow("english y") << QStringLiteral("happy") << QStringLiteral("happi");
        QTest::newRow("digits are their own") << QStringLiteral("2024") << QStringLiteral("2024");
        QTest::newRow("mixed scripts are their own") << QStringLiteral("qvплан") << QStringLiteral("qvплан");
    }
    void stems()
    {
        QFETCH(QString, word);
        QFETCH(QString, stem);
        QCOMPARE(m_stemmer.stem(word), stem);
    }

    void matching_data()
    {
        QTest::addColumn<QString>("query");
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("found");
        // The columns are QString, and Qt Test converts these plain literals from UTF-8 as they
        // are added.
        QTest::newRow("word beginning") << "встреч"
                                        << "Встреча в пятницу" << true;
        QTest::newRow("other case of the word") << "встреч"
                                                << "Перенесли Встречу" << true;
        // "встречу" is no beginning of "встреча", so the hit has to come from the stem they share,
        // "встреч".
        QTest::newRow("a form finds another") << "встречу"
                                              << "Встреча в пятницу" << true;
        QTest::newRow("instrumental finds accusative") << "встречами"
                                                       << "Встречу перенесли" << true;
        QTest::newRow("english plural") << "meetings"
                                        << "The meeting is at ten" << true;
        // Neither "happy" nor its stem's spelling links these words by a shared whole prefix:
        // "happy" and "happiness" part after "happ". Only equal stems can join them.
        QTest::newRow("english stem not a prefix") << "happy"
                                                   << "much happiness" << true;
        QTest::newRow("middle of a word is no match") << "треч"
                                                      << "Встреча в пятницу" << false;
        QTest::newRow("one letter is a word") << "в"
                                              << "Встреча в пятницу" << true;
        // One or two letters must equal a whole word. As beginnings they would hit far too much:
        // "п" would find "пятницу" here, and "вс" would find "всё" below.
        QTest::newRow("one letter is no prefix") << "п"
                                                 << "Встреча в пятницу" << false;
        QTest::newRow("two letters are a word") << "ок"
                                                << "Ок, до завтра" << true;
        QTest::newRow("two letters are no prefix") << "вс"
                                                   << "Всё готово" << false;
        QTest::newRow("yo typed as ye") << "все"
                                        << "Всё готово" << true;
        QTest::newRow("ye typed as yo") << "всё"
                                        << "Все готовы" << true;
        QTest::newRow("accents ignored") << "cafe"
                                         << "Обед в Café Север" << true;
        QTest::newRow("capitals typed") << "ОТЧЁТ"
                                        << "черновик отчета" << true;
        QTest::newRow("all words must match") << "отчет пятниц"
                                              << "отчёт будет в пятницу" << true;
        QTest::newRow("one word missing") << "отчет вторник"
                                          << "отчёт будет в пятницу" << false;
        QTest::newRow("phrase in order") << "\"встреча в пятницу\""
                                         << "Итак, встреча в пятницу." << true;
        QTest::newRow("phrase out of order") << "\"встреча в пятницу\""
                                             << "В пятницу встреча" << false;
        // Both words are in the text and in order, but "в" stands between them; a phrase allows no
        // gap.
        QTest::newRow("phrase words apart") << "\"встреча пятницу\""
                                            << "встреча в пятницу" << false;
        // An opening quote is enough to start a phrase, and its last word may still be unfinished:
        // "пят" stands for the beginning of "пятницу".
        QTest::newRow("unclosed phrase while typing") << "«встреча в пят"
                                                      << "встреча в пятницу" << true;
        QTest::newRow("punctuation joins a phrase") << "wi-fi"
                                                    << "Пароль от Wi-Fi: demo" << true;
        // Both words occur, so this would be a hit if the hyphen in the query counted as a space.
        QTest::newRow("joined words must be adjacent") << "wi-fi"
                                                       << "wi and fi" << false;
        QTest::newRow("time as typed") << "15:00"
                                       << "Собрание переносится на 15:00." << true;
        QTest::newRow("empty query finds nothing") << "  "
                                                   << "что угодно" << false;
        // The marks do occur in the text, yet a query without words has nothing to match, and must
        // not fall back to comparing raw characters or to accepting every text.
        QTest::newRow("punctuation only finds nothing") << "!!"
                                                        << "что угодно!!" << false;
    }
    void matching()
    {
        QFETCH(QString, query);
        QFETCH(QString, text);
        QFETCH(bool, found);
        QCOMPARE(!matchOf(query, text).isEmpty(), found);
    }

    void marksCoverEveryMatch()
    {
        const QString text = QStringLiteral("Встреча, встречи и ВСТРЕЧУ перенесли");
        const QVector<TextRange> marks = matchOf(QStringLiteral("встреча"), text);
        QStringList marked;
        for (const TextRange &mark : marks)
            marked << text.mid(mark.start, mark.length);
        // Marks come in text order and cover the whole written word, ending included, even where
        // just the stem is shared with the query.
        QCOMPARE(marked, (QStringList {"Встреча", "встречи", "ВСТРЕЧУ"}));
    }

    void phraseIsMarkedWhole()
    {
        const QString text = QStringLiteral("Пароль от Wi-Fi: demo-guest");
        const QVector<TextRange> marks = matchOf(QStringLiteral("wi-fi"), text);
        // One range runs across the hyphen, rather than one for "Wi" and another for "Fi".
        QCOMPARE(marks.size(), 1);
        QCOMPARE(text.mid(marks.first().start, marks.first().length), QStringLiteral("Wi-Fi"));
    }

    // Every word a query word matches by the rule holds one of the terms the
    // query asks the index for; otherwise the index would hide a hit.
    void termsHoldEveryCandidate()
    {
        // Each entry serves twice, as a word of a text and as the source of typed beginnings.
        // Entries are folded whole and not split, so "demo-guest" is taken as a single word.
        const QStringList vocabulary {"встреча",     "встречу",
                                      "встречами",   "встречный",
                                      "ее",          "её",
                                      "е",           "она",
                                      "они",         "ими",
                                      "иду",         "goes",
                                      "дела",        "дел",
                                      "делать",      "в",
                                      "во",          "вот",
                                      "happy",       "happiness",
                                      "happier",     "meeting",
                                      "meetings",    "meet",
                                      "was",         "internationalization",
                                      "running",     "ran",
                                      "run",         "ok",
                                      "qv1024",      "2024",
                                      "15",          "окно",
                                      "окна",        "окнами",
                                      "переносится", "перенос",
                                      "пятница",     "пятницу",
                                      "пятничный",   "отчёт",
                                      "отчета",      "отчетность",
                                      "сборку",      "сборка",
                                      "собрание",    "demo-guest",
                                      "guest",       "guests"};
        int pairs = 0;
        for (const QString &raw : vocabulary) {
            const QString word = SearchText::fold(raw);
            const QString wordStem = m_stemmer.stem(word);
            const QVector<WordTerms::Term> held = WordTerms::ofWord(word, wordStem);
            for (const QString &other : vocabulary) {
                const QString full = SearchText::fold(other);
                // The query words: every beginning of every word of the vocabulary.
                for (int length = 1; length <= full.size(); ++length) {
                    // "meet" gives the queries "m", "me", "mee" and "meet", as while typing.
                    const QString query = full.left(length);
                    const QString queryStem = m_stemmer.stem(query);
                    // Pairs the rule rejects are skipped: sharing a term without matching merely
                    // costs a needless candidate, whereas a match without a shared term would be
                    // lost.
                    if (!WordTerms::matches(query, queryStem, word, wordStem))
                        continue;
                    ++pairs;
                    bool candidate = false;
                    // One common term is enough, whichever of the query's terms it is.
                    for (const WordTerms::Term &term : WordTerms::forQueryWord(query, queryStem))
                        candidate = candidate || held.contains(term);
                    QVERIFY2(candidate, qPrintable(QStringLiteral("%1 → %2").arg(query, word)));
                }
            }
        }
        // Were the rule to reject everything, the check inside the loops would never run and the
        // test would pass empty. Repeated pairs count too, as many words share their first
        // letters.
        QVERIFY(pairs > 300);
    }

    void snippetAroundTheMatch()
    {
        // Each of the 200 letters becomes "слово ", which makes 1200 characters on either side of
        // the match and forces a cut at both ends.
        const QString head
            = QString(200, QLatin1Char('a')).replace(QLatin1Char('a'), QStringLiteral("слово "));
        const QString text = head + QStringLiteral("наша\nвстреча в пятницу ") + head;
        const QVector<TextRange> marks = matchOf(QStringLiteral("встреча"), text);
        const MessageMatcher::Snippet snippet = MessageMatcher::snippet(text, marks, 80);
        QVERIFY(snippet.text.startsWith(QChar(0x2026)));
        QVERIFY(snippet.text.endsWith(QChar(0x2026)));
        QVERIFY(!snippet.text.contains(QLatin1Char('\n')));
        // The limit of 80 is for the text itself; the two ellipses come on top.
        QVERIFY(snippet.text.size() <= 82);
        QCOMPARE(snippet.marks.size(), 1);
        // The mark has to be moved along with the cut: the word starts at 1205 in the full text,
        // far beyond the end of the snippet.
        QCOMPARE(snippet.text.mid(snippet.marks.first().start, snippet.marks.first().length),
                 QStringLiteral("встреча"));
    }

    void shortTextIsWhole()
    {
        const QString text = QStringLiteral("Клиент подтвердил встречу");
        const MessageMatcher::Snippet snippet
            = MessageMatcher::snippet(text, matchOf(QStringLiteral("встр"), text));
        // The text has 25 characters and fits, so it comes back without ellipses and the mark
        // keeps its place, at 18.
        QCOMPARE(snippet.text, text);
        QCOMPARE(snippet.marks.size(), 1);
        QCOMPARE(snippet.marks.first().start, text.indexOf(QStringLiteral("встречу")));
    }
};

// The class with Q_OBJECT is declared in a .cpp file, so the generated .moc has to be included
// here, after the class.
QUORVEL_TEST_APPLESS_MAIN(TestSearchWords)
#include "tst_search_words.moc"
