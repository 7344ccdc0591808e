#pragma once

#include <QDir>
#include <QTest>
#include <QWidget>

// Looking at the windows: with QUORVEL_SCREENSHOT_DIR set, the tests save
// what they show there as PNG files.
inline void saveScreenshot(QWidget *widget, const QString &name)
{
    const QString folder = qEnvironmentVariable("QUORVEL_SCREENSHOT_DIR");
    if (folder.isEmpty())
        return;
    QTest::qWait(100); // a Quick page draws on a later turn
    QString file = name;
    file.replace(QLatin1Char(' '), QLatin1Char('_'));
    widget->grab().save(QDir(folder).filePath(file + QStringLiteral(".png")));
}
