#include <QFile>
#include <QProcess>
#include <QSet>
#include <QTemporaryDir>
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
};

QUORVEL_TEST_GUILESS_MAIN(TestCatalogue)
#include "tst_catalogue.moc"
