/*
 * Checks that the texts in the sources have the translations the interface needs. Two tests run
 * lupdate over the sources, read its output and the catalogues with the same XML reader and
 * compare them by context and source text, so a newly written text without an entry fails here.
 * The others load compiled translations by language name and look at what comes out: labels of one
 * page that read alike, plural forms, single texts and file sizes. Installed translators and the
 * default locale belong to the whole process, so a test that sets them takes them back before it
 * compares.
 */
#include <QDir>
#include <QFile>
#include <QHash>
#include <QLocale>
#include <QProcess>
#include <QRegularExpression>
#include <QSet>
#include <QTemporaryDir>
#include <QTranslator>
#include <QXmlStreamReader>
#include <QtTest>

#include "FileSizeText.h"
#include "TestRunner.h"

// Every text our sources pass to tr() must have a finished English entry.
class TestCatalogue : public QObject
{
    Q_OBJECT

private:
    // One message of a .ts file. For the output of lupdate only context and source count; finished
    // is looked at just for the catalogues the texts are compared with.
    struct Entry
    {
        QString context;
        QString source;
        bool finished = false;
    };

    // Reads the file as a stream: a "name" sets the context for the messages after it, "message"
    // starts a fresh entry with that context, and the end of the message stores it. A file that
    // cannot be opened gives an empty list, the same as a catalogue without messages, so for a
    // missing catalogue the tests report its texts as missing rather than the file.
    static QList<Entry> readCatalogue(const QString &path)
    {
        QList<Entry> entries;
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly))
            return entries;
        QXmlStreamReader xml(&file);
        QString context;
        Entry entry;
        while (!xml.atEnd()) {
            xml.readNext();
            if (xml.isStartElement()) {
                if (xml.name() == QLatin1String("name"))
                    context = xml.readElementText();
                else if (xml.name() == QLatin1String("message"))
                    entry = Entry {context, QString(), false};
                else if (xml.name() == QLatin1String("source"))
                    entry.source = xml.readElementText();
                else if (xml.name() == QLatin1String("translation")) {
                    // The attribute is absent on a finished translation. An entry counts as
                    // finished only with some text and none of the three marks, so a translation
                    // that is filled in but still "unfinished" does not count.
                    const QStringRef type = xml.attributes().value(QLatin1String("type"));
                    const bool marked = type == QLatin1String("unfinished")
                        || type == QLatin1String("obsolete") || type == QLatin1String("vanished");
                    // Plural messages keep their text in numerusform children. Without
                    // IncludeChildElements the reader would treat those as an error and stop, and
                    // the rest of the catalogue would be lost.
                    entry.finished
                        = !xml.readElementText(QXmlStreamReader::IncludeChildElements).isEmpty() && !marked;
                }
            } else if (xml.isEndElement() && xml.name() == QLatin1String("message")) {
                // readElementText leaves the reader on the end tag of the element it read, not of
                // the message, so this point is still reached once per message, after source and
                // translation are filled in.
                entries << entry;
            }
        }
        return entries;
    }

    // What lupdate finds in our sources: every text passed to tr() and qsTr().
    static QList<Entry> extractedTexts(const QTemporaryDir &dir)
    {
        // The output goes to a new file in the caller's temporary folder. lupdate merges into a
        // file that exists, so starting without one leaves just the texts the sources hold now,
        // and the real catalogues are not touched.
        const QString extracted = dir.filePath(QStringLiteral("extracted.ts"));
        QStringList arguments {QStringLiteral("-silent"), QStringLiteral("-no-obsolete"),
                               QStringLiteral("-extensions"), QStringLiteral("cpp,h,qml,js,ui")};
        for (const char *folder : {"/src", "/resources/qml"})
            if (QFileInfo::exists(QStringLiteral(QUORVEL_SOURCE_DIR) + QLatin1String(folder)))
                arguments << QStringLiteral(QUORVEL_SOURCE_DIR) + QLatin1String(folder);
        arguments << QStringLiteral("-ts") << extracted;
        QProcess lupdate;
        // Error output goes straight to the test's own, so the reason for a failed extraction can
        // be read although only an empty list comes back.
        lupdate.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        lupdate.start(QStringLiteral(QUORVEL_LUPDATE), arguments);
        // A program that does not start, runs longer than 120000 ms (two minutes) or exits with an
        // error gives an empty list. Both callers check for that first; otherwise a comparison
        // with no texts would pass.
        if (!lupdate.waitForFinished(120000) || lupdate.exitCode() != 0)
            return {};
        return readCatalogue(extracted);
    }

private Q_SLOTS:
    void everyTextHasEnglish()
    {
        QTemporaryDir dir;
        const QList<Entry> texts = extractedTexts(dir);
        QVERIFY(!texts.isEmpty());

        // Keys join context and source, since a text translated in one context can lack its entry
        // in another. The control character between them does not occur in ordinary text, so "ab"
        // with "c" and "a" with "bc" stay two keys. Several catalogues may share the work: a text
        // is covered as soon as one of them has it finished.
        QSet<QString> finished;
        for (const QString &path :
             QStringLiteral(QUORVEL_EN_CATALOGUES).split(QLatin1Char('|'), Qt::SkipEmptyParts))
            for (const Entry &entry : readCatalogue(path))
                if (entry.finished)
                    finished.insert(entry.context + QLatin1Char('\x1f') + entry.source);

        QStringList missing;
        for (const Entry &entry : texts)
            if (!finished.contains(entry.context + QLatin1Char('\x1f') + entry.source))
                missing << entry.context + QStringLiteral(": ") + entry.source;
        // Printed first, because the check below leaves the function on failure and would report
        // only that the list is not empty.
        if (!missing.isEmpty())
            qWarning().noquote() << "texts without an English entry:\n" << missing.join(QLatin1Char('\n'));
        QVERIFY(missing.isEmpty());
    }

    // A text written in English in the sources reads in Russian in the Russian
    // interface: the search results named one's own dialog "Favorites" and the
    // question after a download offered "No" and "Yes". Kept in English in
    // both: window titles and labels a page replaces before it shows, file
    // name patterns, a date format, "Ok", and the few texts the product shows
    // as they are.
    void englishSourcesReadInRussian()
    {
        // Compared with the source text alone, so a text listed here is accepted in whatever
        // context it appears.
        const QSet<QString> kept {QStringLiteral("Form"),       QStringLiteral("Dialog"),
                                  QStringLiteral("Icon"),       QStringLiteral("Name"),
                                  QStringLiteral("countUsers"), QStringLiteral("title"),
                                  QStringLiteral("subTitle"),   QStringLiteral("(*.png *.jpg)"),
                                  QStringLiteral("d MMMM"),     QStringLiteral("Ok"),
                                  QStringLiteral("Email: "),    QStringLiteral("Value can't be set"),
                                  QStringLiteral("online"),     QStringLiteral("offline"),
                                  QStringLiteral("save"),       QStringLiteral("Quorvel Private Room")};
        QTemporaryDir dir;
        const QList<Entry> texts = extractedTexts(dir);
        QVERIFY(!texts.isEmpty());
        QSet<QString> russian;
        for (const Entry &entry : readCatalogue(QStringLiteral(QUORVEL_SOURCE_DIR)
                                                + QStringLiteral("/resources/translations/ru.ts")))
            if (entry.finished)
                russian.insert(entry.context + QLatin1Char('\x1f') + entry.source);
        // Two Latin letters in a row mark a text as English, so "%n" or "%1: %2" needs no entry,
        // while "Ok" does and therefore stands in the list above. One Cyrillic letter anywhere
        // takes a text out of this check, even when it also holds a Latin name.
        const QRegularExpression latin(QStringLiteral("[A-Za-z]{2}"));
        const QRegularExpression cyrillic(QStringLiteral("[\\x{0400}-\\x{04FF}]"));
        QStringList missing;
        for (const Entry &entry : texts)
            if (entry.source.contains(latin) && !entry.source.contains(cyrillic)
                && !kept.contains(entry.source)
                && !russian.contains(entry.context + QLatin1Char('\x1f') + entry.source))
                missing << entry.context + QStringLiteral(": ") + entry.source;
        QVERIFY2(missing.isEmpty(), qPrintable(missing.join(QLatin1Char('\n'))));
    }

    // A screen reader tells a record page's fields by their labels: no two
    // labels of one Notes page read the same in English (a contact card had
    // two fields "Name": its title and the first name).
    void recordFieldsToldApartInEnglish()
    {
        QTranslator translator;
        // This translator is asked directly and never installed, so the texts of the other tests
        // do not depend on it.
        QVERIFY(translator.load(QStringLiteral("en"), QStringLiteral(QUORVEL_QM_DIR)));
        const QDir pages(QStringLiteral(QUORVEL_SOURCE_DIR) + QStringLiteral("/resources/qml/Note"));
        // Finds only labels written as a plain literal right after "labelText: ", with one space
        // and no second argument. The capture ends at the first quote, so a label with an escaped
        // quote does not match.
        const QRegularExpression label(QStringLiteral("labelText: qsTr\\(\"([^\"]+)\"\\)"));
        QStringList clashes;
        int checked = 0;
        for (const QString &name : pages.entryList({QStringLiteral("*Page.qml")}, QDir::Files)) {
            QFile file(pages.filePath(name));
            QVERIFY(file.open(QIODevice::ReadOnly));
            // The context of qsTr() is the name of the QML file without its ending; with another
            // context the lookup would find nothing.
            const QString context = QFileInfo(name).completeBaseName();
            // Maps the English label to its source text and starts empty for each page, so two
            // pages may use the same label. The same source used twice on one page is no clash
            // either: only two different sources with one English text are.
            QHash<QString, QString> sourceOf;
            auto matches = label.globalMatch(QString::fromUtf8(file.readAll()));
            while (matches.hasNext()) {
                const QString source = matches.next().captured(1);
                const QString english = translator.translate(qPrintable(context), qPrintable(source));
                // No translation found. Such a label is left out of the count as well, so a
                // translation file that lacks these pages cannot pass below.
                if (english.isEmpty())
                    continue;
                ++checked;
                if (sourceOf.contains(english) && sourceOf.value(english) != source)
                    clashes << QStringLiteral("%1: \"%2\" and \"%3\" both \"%4\"")
                                   .arg(context, sourceOf.value(english), source, english);
                sourceOf.insert(english, source);
            }
        }
        // Guards the search itself: if the pages wrote their labels in another way, nothing would
        // match and no clash could be found. At least 11 labels must have been compared.
        QVERIFY(checked > 10);
        QVERIFY2(clashes.isEmpty(), qPrintable(clashes.join(QLatin1Char('\n'))));
    }

    // Regression: a chat of one said "1 members", and the Russian interface
    // "1 участников".
    void countsInBothLanguages_data()
    {
        QTest::addColumn<QString>("catalogue");
        QTest::addColumn<QString>("context");
        QTest::addColumn<QString>("source");
        QTest::addColumn<int>("count");
        QTest::addColumn<QString>("shown");
        // Two Russian words, one used by the edit widget and one by the other two, and English
        // says "members" for both. The numeral is part of the source text, so these must match the
        // sources letter for letter.
        const QString editor = QStringLiteral("%n участников");
        const QString pane = QStringLiteral("%n собеседников");
        QTest::newRow("en 1 member") << "en"
                                     << "ChatEditWidget" << editor << 1 << "1 member";
        QTest::newRow("en 3 members") << "en"
                                      << "ChatEditWidget" << editor << 3 << "3 members";
        QTest::newRow("en pane 1") << "en"
                                   << "ChatWidget" << pane << 1 << "1 member";
        QTest::newRow("en info 2") << "en"
                                   << "ChatInfoWidget" << pane << 2 << "2 members";
        // Russian has three plural forms. 1 and 21 take the first, 3 and 4 the second, 5 and 11
        // the third: 11 ends in 1 like 21 and still goes with 5, which a rule looking only at the
        // last digit would get wrong.
        QTest::newRow("ru 1") << "ru"
                              << "ChatEditWidget" << editor << 1 << "1 участник";
        QTest::newRow("ru 3") << "ru"
                              << "ChatEditWidget" << editor << 3 << "3 участника";
        QTest::newRow("ru 5") << "ru"
                              << "ChatEditWidget" << editor << 5 << "5 участников";
        QTest::newRow("ru 21") << "ru"
                               << "ChatEditWidget" << editor << 21 << "21 участник";
        QTest::newRow("ru pane 1") << "ru"
                                   << "ChatWidget" << pane << 1 << "1 собеседник";
        QTest::newRow("ru info 4") << "ru"
                                   << "ChatInfoWidget" << pane << 4 << "4 собеседника";
        QTest::newRow("ru info 11") << "ru"
                                    << "ChatInfoWidget" << pane << 11 << "11 собеседников";
    }
    void countsInBothLanguages()
    {
        QFETCH(QString, catalogue);
        QFETCH(QString, context);
        QFETCH(QString, source);
        QFETCH(int, count);
        QFETCH(QString, shown);
        QTranslator translator;
        QVERIFY(translator.load(catalogue, QStringLiteral(QUORVEL_QM_DIR)));
        // Installed, because QCoreApplication::translate asks the installed translators and also
        // puts the count in for %n; asking the translator itself would leave "%n" in the text.
        QVERIFY(QCoreApplication::installTranslator(&translator));
        const QString text
            = QCoreApplication::translate(qPrintable(context), qPrintable(source), nullptr, count);
        QCoreApplication::removeTranslator(&translator);
        QCOMPARE(text, shown);
    }

    // Regression: English texts a person met on the first day read wrong
    // ("restored you access", a double space, the sign-in page's title and
    // button both "Enter").
    void englishTextsReadRight_data()
    {
        QTest::addColumn<QString>("context");
        QTest::addColumn<QString>("source");
        QTest::addColumn<QString>("shown");
        // The placeholders are compared unfilled: a translation that lost %1 or %2 would drop a
        // name from the message.
        QTest::newRow("access restored to me") << "QObject"
                                               << "%1 восстановил вам доступ к истории переписки"
                                               << "%1 restored your access to the chat history";
        QTest::newRow("access restored to another") << "QObject"
                                                    << "%1 восстановил %2 доступ к истории переписки"
                                                    << "%1 restored access to the chat history for %2";
        QTest::newRow("sign-in title") << "Wnd_Auth"
                                       << "Вход в Quorvel"
                                       << "Sign in to Quorvel";
        QTest::newRow("sign-in button") << "Wnd_Auth"
                                        << "Войти"
                                        << "Sign in";
    }
    void englishTextsReadRight()
    {
        QFETCH(QString, context);
        QFETCH(QString, source);
        QFETCH(QString, shown);
        QTranslator translator;
        QVERIFY(translator.load(QStringLiteral("en"), QStringLiteral(QUORVEL_QM_DIR)));
        QVERIFY(QCoreApplication::installTranslator(&translator));
        const QString text = QCoreApplication::translate(qPrintable(context), qPrintable(source));
        QCoreApplication::removeTranslator(&translator);
        QCOMPARE(text, shown);
    }

    // Regression: a 49-byte file read "66b" (the size of its encrypted
    // copy, in units no file manager uses). Sizes read as the desktop's file
    // manager writes them, in the interface's language.
    void fileSizesAsAFileManagerWrites_data()
    {
        QTest::addColumn<QString>("catalogue");
        QTest::addColumn<qint64>("bytes");
        QTest::addColumn<QString>("shown");
        // Units are decimal, so kilobytes begin at 1000 and 1024 bytes still read 1.0. 2483017 is
        // 2.48 million and rounds to 2.5. 999999 would round to 1000.0 kB and is expected in the
        // next unit instead. 4294967296 does not fit into 32 bits, which shows a size cut down on
        // its way. The byte rows also go through the Russian plural forms: 1, 2 and 49 end
        // differently.
        const QList<std::tuple<const char *, qint64, const char *, const char *>> rows {
            {"nothing", 0, "0 байт", "0 B"},
            {"one byte", 1, "1 байт", "1 B"},
            {"two bytes", 2, "2 байта", "2 B"},
            {"49 bytes", 49, "49 байт", "49 B"},
            {"largest in bytes", 999, "999 байт", "999 B"},
            {"one kilobyte", 1000, "1,0 кБ", "1.0 kB"},
            {"1024 bytes", 1024, "1,0 кБ", "1.0 kB"},
            {"a photo", 2483017, "2,5 МБ", "2.5 MB"},
            {"just under a megabyte", 999999, "1,0 МБ", "1.0 MB"},
            {"four gigabytes", Q_INT64_C(4294967296), "4,3 ГБ", "4.3 GB"},
        };
        for (const auto &[name, bytes, russian, english] : rows) {
            QTest::newRow(qPrintable(QStringLiteral("ru, ") + QLatin1String(name)))
                << "ru" << bytes << QString::fromUtf8(russian);
            QTest::newRow(qPrintable(QStringLiteral("en, ") + QLatin1String(name)))
                << "en" << bytes << QString::fromUtf8(english);
        }
        // A size below zero has no text at all, rather than a number with a minus sign.
        QTest::newRow("negative") << "en" << qint64(-1) << QString();
    }
    void fileSizesAsAFileManagerWrites()
    {
        QFETCH(QString, catalogue);
        QFETCH(qint64, bytes);
        QFETCH(QString, shown);
        QTranslator translator;
        QVERIFY(translator.load(catalogue, QStringLiteral(QUORVEL_QM_DIR)));
        QVERIFY(QCoreApplication::installTranslator(&translator));
        // As the application sets it for the interface's language.
        QLocale::setDefault(catalogue == QLatin1String("ru")
                                ? QLocale(QLocale::Russian, QLocale::Russia)
                                : QLocale(QLocale::English, QLocale::UnitedStates));
        const QString text = QuorvelCommon::FileSizeText::text(bytes);
        // Put back before the comparison: a failing QCOMPARE returns at once, and the next row
        // would start with this row's language.
        QLocale::setDefault(QLocale::c());
        QCoreApplication::removeTranslator(&translator);
        QCOMPARE(text, shown);
    }
};

// Needs no display: the tests run under a QCoreApplication. The runner knows them as "catalogue",
// taken from the file name.
QUORVEL_TEST_GUILESS_MAIN(TestCatalogue)
#include "tst_catalogue.moc"
