#pragma once

#include <QByteArray>
#include <QColor>
#include <QList>
#include <QPixmap>
#include <QRect>
#include <QSize>
#include <QString>
#include <QVariant>

class QPainter;

namespace QuorvelCommon::Functions {

// Whole file or resource; an empty (non-null) array when it cannot be opened.
QByteArray getResFile(const QString &path);
// Whole file or resource; a null array when it cannot be opened.
QByteArray getFileContent(const QString &path);
// True for an existing regular file (a folder gives false).
bool fileExists(const QString &path);
// "512b", "3Kb", "7Mb"; empty from 1 GiB on.
QString sizeToStr(int size);
int toInt(const QVariant &value, int defaultValue);

// The picture rendered at the size with every pixel in one colour, alpha kept.
QPixmap getColoredPixmap(const QString &path, const QSize &size, const QColor &color);
void drawColoredImage(QPainter *painter, const QString &path, const QRect &rect, const QColor &color);

QString addSlashes(const QString &text);
QString renameFileForWindows(const QString &fileName);
// The text without the characters that reorder what follows them (the bidi
// embeddings, overrides and isolates U+202A-U+202E and U+2066-U+2069): a file
// name from outside proposed for saving must read as it will be named.
QString withoutDirectionControls(const QString &text);
QString implode(const QString &separator, const QList<int> &numbers);
// Copies source to target through a file beside the target that replaces it
// only once every byte is written: a failed copy leaves an existing target as it was.
bool copyReplacing(const QString &source, const QString &target);
// Creates the file (and its folder) readable and writable by the owner only,
// before anything is written to it; an existing file is left as it is.
void createOwnerOnly(const QString &path);

// Routes Qt messages to "zelkor.log" in the current folder and to standard
// output; shows a log window when a file named "debug" lies beside the
// executable.
void installQDebugHandler();

} // namespace QuorvelCommon::Functions
