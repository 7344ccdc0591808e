#pragma once

#include <QString>

class ClickableLabel;
class QBoxLayout;
class QHBoxLayout;
class QLabel;
class QLineEdit;
class QPushButton;
class QWidget;

namespace QuorvelSettings {
class Settings;
}

// Building blocks shared by the sign-in pages: every page is a centred column
// of underlined field rows, an error line and buttons, styled by its own sheet.
namespace SignInForm {

// Reads the sheet under the style folder's "qss/" and applies it; the page
// paints the sheet's background itself.
void applyStyleSheet(QWidget *page, const QString &relativePath);

QLabel *makeLabel(const QString &objectName, QWidget *parent);
QLineEdit *makeEdit(const QString &objectName, QWidget *parent);
// Hidden echo and the input-method hints for a password.
QLineEdit *makePasswordEdit(const QString &objectName, QWidget *parent);
ClickableLabel *makeEye(const QString &objectName, QWidget *parent);
QPushButton *makeButton(const QString &objectName, QWidget *parent);
// The application version, centred.
QLabel *makeVersion(QWidget *parent);

// The widgets side by side without gaps (so their underlines join), centred.
QHBoxLayout *centredRow(std::initializer_list<QWidget *> widgets);
void addCentred(QBoxLayout *layout, QWidget *widget);

// Names the page's controls for screen readers from what a sighted user
// reads on them: a field by its placeholder, an icon button by its tool tip,
// an icon label by the field it stands before, an eye as the button that
// shows the password; the logo by the application's name. Called again
// after the texts change.
void nameControls(QWidget *page);
// Names an eye that shows a password while held.
void nameEye(ClickableLabel *eye);

// Password <-> Normal.
void toggleEchoMode(QLineEdit *edit);

// The first 5 characters of the session id stored for the current server;
// empty when none is stored.
QString sessionStart(const QuorvelSettings::Settings &settings);

} // namespace SignInForm
