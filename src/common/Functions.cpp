/*
 * Reads, copies and creates files, rewrites text for HTML and for file names, recolours icons and
 * routes Qt's log messages. The file functions report a failure through their result, except
 * createOwnerOnly, which returns nothing. Only the logging part keeps changing state here: a log
 * file behind a mutex and a pointer to the log window. installQDebugHandler fills that state first
 * and installs myMessageOutput last, which Qt then calls on whichever thread logs a message.
 */
#include "Functions.h"

#include "SafeFiles.h"

#include <QApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QIcon>
#include <QMutex>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPointer>
#include <QRegularExpression>
#include <QSaveFile>
#include <QScreen>
#include <QStringList>

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>

namespace QuorvelCommon::Functions {

namespace {

// Reports through ok whether the file opened, so that the two callers can each choose what a
// failure gives.
QByteArray readWhole(const QString &path, bool *ok)
{
    QFile file(path);
    *ok = file.open(QIODevice::ReadOnly);
    return *ok ? file.readAll() : QByteArray();
}

} // namespace

QByteArray getResFile(const QString &path)
{
    bool ok = false;
    const QByteArray data = readWhole(path, &ok);
    return ok ? data : QByteArray("");
}

QByteArray getFileContent(const QString &path)
{
    bool ok = false;
    return readWhole(path, &ok);
}

bool fileExists(const QString &path)
{
    const QFileInfo info(path);
    return info.exists() && info.isFile();
}

QString sizeToStr(int size)
{
    // Each limit is the last size below the next unit, and the division drops the rest: 1536 gives
    // "1Kb", 1048575 gives "1023Kb". A negative size also ends here and is written in bytes.
    if (size <= 1023)
        return QString::number(size) + QStringLiteral("b");
    if (size <= 1048575)
        return QString::number(size / 1024) + QStringLiteral("Kb");
    if (size <= 1073741823)
        return QString::number(size / 1048576) + QStringLiteral("Mb");
    return {};
}

int toInt(const QVariant &value, int defaultValue)
{
    bool ok = false;
    const int result = value.toInt(&ok);
    return ok ? result : defaultValue;
}

QPixmap getColoredPixmap(const QString &path, const QSize &size, const QColor &color)
{
    QPixmap pixmap = QIcon(path).pixmap(size, QIcon::Normal, QIcon::Off);
    // A picture that cannot be loaded comes back null, before a painter is opened on it.
    if (pixmap.isNull())
        return pixmap;
    QPainter painter(&pixmap);
    // SourceIn writes the fill colour with the alpha already in the pixmap, so transparent parts
    // stay transparent and soft edges stay soft.
    painter.setCompositionMode(QPainter::CompositionMode_SourceIn);
    painter.fillRect(pixmap.rect(), color);
    return pixmap;
}

void drawColoredImage(QPainter *painter, const QString &path, const QRect &rect, const QColor &color)
{
    if (!painter)
        return;
    const QPixmap pixmap = getColoredPixmap(path, rect.size(), color);
    // The whole pixmap is stretched onto rect, because an icon may be rendered smaller than asked
    // for or with more pixels on a dense screen.
    painter->drawPixmap(QRectF(rect), pixmap, QRectF(pixmap.rect()));
}

QString addSlashes(const QString &text)
{
    // Escaping comes first: done after the line breaks, it would turn their "<br/>" into visible
    // text. A text "a<b", a newline and "c" becomes "a&lt;b<br/>c".
    QString result = text.toHtmlEscaped();
    result.replace(QLatin1String("\\"), QLatin1String("\\\\"));
    result.replace(QLatin1String("\n"), QLatin1String("<br/>"));
    return result;
}

QString renameFileForWindows(const QString &fileName)
{
    static const QRegularExpression forbidden(QStringLiteral("[\\\\/:*?\"<>|+]"));
    QString result = fileName;
    // Each forbidden character becomes one dash, so the length stays the same: "a:b?.txt" gives
    // "a-b-.txt". Different names can therefore end up equal.
    return result.replace(forbidden, QStringLiteral("-"));
}

QString withoutDirectionControls(const QString &text)
{
    QString result;
    result.reserve(text.size());
    for (const QChar c : text) {
        const ushort code = c.unicode();
        if ((code >= 0x202A && code <= 0x202E) || (code >= 0x2066 && code <= 0x2069))
            continue;
        result.append(c);
    }
    return result;
}

void createOwnerOnly(const QString &path)
{
    if (path.isEmpty() || QFileInfo::exists(path) || !QDir().mkpath(QFileInfo(path).absolutePath()))
        return;
    // O_EXCL makes the call fail if the file has appeared since the check above, so such a file
    // keeps its content and mode. The mode is given at creation, which leaves no moment when
    // others could open the file.
    const int fd = ::open(QFile::encodeName(path).constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd >= 0)
        ::close(fd);
}

namespace {

bool copyThroughSaveFile(const QString &source, const QString &target)
{
    QFile in(source);
    if (!in.open(QIODevice::ReadOnly))
        return false;
    // QSaveFile writes to a temporary file and puts it in the target's place only in commit();
    // each early return below leaves the target untouched.
    QSaveFile out(target);
    if (!out.open(QIODevice::WriteOnly))
        return false;
    QByteArray chunk;
    // Reading by the mebibyte keeps memory use flat for large files. An empty chunk means either
    // the end or a read error, which is why in.error() is asked after the loop.
    while (!(chunk = in.read(1024 * 1024)).isEmpty()) {
        if (out.write(chunk) != chunk.size()) {
            out.cancelWriting();
            return false;
        }
    }
    // The last part is written here; the commit renames whatever landed.
    if (in.error() != QFileDevice::NoError || !out.flush()) {
        out.cancelWriting();
        return false;
    }
    return out.commit();
}

} // namespace

bool copyReplacing(const QString &source, const QString &target)
{
    // Noted while it runs: what a kill leaves beside the target goes at the next start.
    SafeFiles::beginSave(target);
    const bool copied = copyThroughSaveFile(source, target);
    // Runs after a failed copy too, so that each beginSave is matched by its endSave.
    SafeFiles::endSave(target);
    return copied;
}

QString implode(const QString &separator, const QList<int> &numbers)
{
    QStringList parts;
    parts.reserve(numbers.size());
    for (int n : numbers)
        parts << QString::number(n);
    return parts.join(separator);
}

namespace {

// Held while g_logFile is opened or written, so that lines from several threads do not mix in the
// file or on standard output.
QMutex g_logMutex;
QFile *g_logFile = nullptr;
QPointer<QPlainTextEdit> g_debugMemo;

char levelLetter(QtMsgType type)
{
    switch (type) {
    case QtDebugMsg:
        return 'D';
    case QtWarningMsg:
        return 'W';
    case QtCriticalMsg:
        return 'C';
    case QtFatalMsg:
        return 'F';
    case QtInfoMsg:
        return 'I';
    }
    // Reached only by a value outside the cases above.
    return 'H';
}

void myMessageOutput(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    const QString category = QString::fromLatin1(context.category ? context.category : "default");
    const QString line = QStringLiteral("%1 %2 %3 %4\n")
                             .arg(QTime::currentTime().toString(QStringLiteral("hh:mm.sszzz")))
                             .arg(QLatin1Char(levelLetter(type)))
                             .arg(category, -30)
                             .arg(message);
    // The line is built before the lock is taken, so other threads wait only for the writing.
    const QByteArray bytes = line.toUtf8();
    {
        QMutexLocker lock(&g_logMutex);
        std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stdout);
        std::fflush(stdout);
        if (g_logFile) {
            g_logFile->write(bytes);
            // Flushed after each line, so that the lines before a crash are already in the file.
            g_logFile->flush();
        }
    }
    // The lambda runs in the thread of the window, at once if that is the current one and
    // otherwise through its event loop. The window may be closed in between, so the pointer is
    // tested again inside.
    if (g_debugMemo)
        QMetaObject::invokeMethod(g_debugMemo.data(), [line] {
            if (g_debugMemo)
                g_debugMemo->appendPlainText(line.trimmed());
        });
    // Comes after the writing, so the fatal message itself reaches the log.
    if (type == QtFatalMsg)
        std::abort();
}

} // namespace

void installQDebugHandler()
{
    {
        QMutexLocker lock(&g_logMutex);
        // A file opened by an earlier call is kept. Opening it with WriteOnly empties the log of
        // the previous run; if that fails, the pointer returns to null and messages go to standard
        // output alone.
        if (!g_logFile) {
            g_logFile = new QFile(QStringLiteral("zelkor.log"));
            if (!g_logFile->open(QIODevice::WriteOnly)) {
                delete g_logFile;
                g_logFile = nullptr;
            }
        }
    }
    // A widget needs a QApplication, so the window appears only when one exists before this call;
    // a console or QGuiApplication program gets the log without it.
    if (qobject_cast<QApplication *>(QCoreApplication::instance())
        && fileExists(QCoreApplication::applicationDirPath() + QStringLiteral("/debug"))) {
        auto *memo = new QPlainTextEdit;
        memo->setObjectName(QStringLiteral("debug_memo"));
        memo->setReadOnly(true);
        // Closing the window deletes it, which sets g_debugMemo to null and ends the output to it.
        memo->setAttribute(Qt::WA_DeleteOnClose);
        memo->setWindowFlags(Qt::Tool | Qt::WindowStaysOnTopHint);
        if (QScreen *screen = QGuiApplication::primaryScreen()) {
            const QRect area = screen->geometry();
            memo->setGeometry(area.left(), area.bottom() - 200, area.width(), 200);
        }
        memo->show();
        g_debugMemo = memo;
    }
    qInstallMessageHandler(myMessageOutput);
}

} // namespace QuorvelCommon::Functions
