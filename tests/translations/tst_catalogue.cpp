#include <QFile>
#include <QProcess>
#include <QSet>
#include <QTemporaryDir>
#include <QTranslator>
#include <QXmlStreamReader>
#include <QtTest>

#include "TestRunner.h"

// Every text our sources pass to tr() must have a finished English entry.
class TestCatalogue : public QObject
{
    Q_OBJECT

private:
    struct Entry
    {
        QString context;
        QString source;
        bool finished = false;
    };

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
                    const QStringRef type = xml.attributes().value(QLatin1String("type"));
                    const bool marked = type == QLatin1String("unfinished")
                        || type == QLatin1String("obsolete") || type == QLatin1String("vanished");
                    entry.finished
                        = !xml.readElementText(QXmlStreamReader::IncludeChildElements).isEmpty() && !marked;
                }
            } else if (xml.isEndElement() && xml.name() == QLatin1String("message")) {
                entries << entry;
            }
        }
        return entries;
    }

private Q_SLOTS:
    void everyTextHasEnglish()
    {
        QTemporaryDir dir;
        const QString extracted = dir.filePath(QStringLiteral("extracted.ts"));
        QStringList arguments {QStringLiteral("-silent"), QStringLiteral("-no-obsolete"),
                               QStringLiteral("-extensions"), QStringLiteral("cpp,h,qml,js,ui")};
        for (const char *folder : {"/src", "/resources/qml"})
            if (QFileInfo::exists(QStringLiteral(QUORVEL_SOURCE_DIR) + QLatin1String(folder)))
                arguments << QStringLiteral(QUORVEL_SOURCE_DIR) + QLatin1String(folder);
        arguments << QStringLiteral("-ts") << extracted;
        QProcess lupdate;
        lupdate.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        lupdate.start(QStringLiteral(QUORVEL_LUPDATE), arguments);
        QVERIFY(lupdate.waitForFinished(120000));
        QCOMPARE(lupdate.exitCode(), 0);

        QSet<QString> finished;
        for (const QString &path :
             QStringLiteral(QUORVEL_EN_CATALOGUES).split(QLatin1Char('|'), Qt::SkipEmptyParts))
            for (const Entry &entry : readCatalogue(path))
                if (entry.finished)
                    finished.insert(entry.context + QLatin1Char('\x1f') + entry.source);

        QStringList missing;
        for (const Entry &entry : readCatalogue(extracted))
            if (!finished.contains(entry.context + QLatin1Char('\x1f') + entry.source))
                missing << entry.context + QStringLiteral(": ") + entry.source;
        if (!missing.isEmpty())
            qWarning().noquote() << "texts without an English entry:\n" << missing.join(QLatin1Char('\n'));
        QVERIFY(missing.isEmpty());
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
        QVERIFY(QCoreApplication::installTranslator(&translator));
        const QString text
            = QCoreApplication::translate(qPrintable(context), qPrintable(source), nullptr, count);
        QCoreApplication::removeTranslator(&translator);
        QCOMPARE(text, shown);
    }
};

QUORVEL_TEST_GUILESS_MAIN(TestCatalogue)
#include "tst_catalogue.moc"
