#pragma once

#include <QString>
#include <QStringList>

// Constants every source file shares. The organisation domain also locates the
// settings store, so it must not change between releases.
namespace SharedDefaults {

inline const QString kOrganisationDomain = QStringLiteral("quorvel.example");
inline const QString kProductName = QStringLiteral("Quorvel");
inline const QString kStyleFolder = QStringLiteral("style/newStyle");
inline const QStringList kDefaultServers
    = {QStringLiteral("messenger.quorvel.example"), QStringLiteral("reserve.quorvel.example")};
inline const QString kDefaultLanguage = QStringLiteral("English");
// The name of the desktop entry, the icon in the desktop's theme and the
// AppStream id (packaging/).
inline const QString kDesktopId = QStringLiteral("example.quorvel.Quorvel");

// ":/" + style folder + "/qss/" + relative path.
inline QString styleSheetPath(const QString &relative)
{
    return QStringLiteral(":/") + kStyleFolder + QStringLiteral("/qss/") + relative;
}

// ":/" + style folder + "/pics/" + relative path.
inline QString picturePath(const QString &relative)
{
    return QStringLiteral(":/") + kStyleFolder + QStringLiteral("/pics/") + relative;
}

} // namespace SharedDefaults
