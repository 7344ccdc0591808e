#pragma once

#include <QByteArray>
#include <QFile>
#include <QString>

// The update target of an installation: "zelkor_mac", or "zelkor_mac_<branch>"
// when the file "update" beside the executable names a branch, or "no"
// (updates off) when it says "no". Header-only: the install helper, which
// links no library of ours, finds the target the same way as the client.
namespace QuorvelCommon {

inline QString updateTargetFor(const QByteArray &fileContent)
{
    static const QString kBaseTarget = QStringLiteral("zelkor_mac");
    const int zero = fileContent.indexOf('\0');
    const QString text = QString::fromUtf8(zero < 0 ? fileContent : fileContent.left(zero));
    if (text.isEmpty())
        return kBaseTarget;
    if (text == QLatin1String("no"))
        return QStringLiteral("no");
    return QStringLiteral("%1_%2").arg(kBaseTarget, text);
}

// The content of the update file at path ("" when it is absent or unreadable).
inline QByteArray updateFileContent(const QString &path)
{
    QFile file(path);
    return file.exists() && file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace QuorvelCommon
