#pragma once

class QBoxLayout;
class QString;
class QWidget;

namespace SettingsPages {

// Adds to a page's outer layout a body that scrolls when the pane is lower
// than the form needs, so that no field or button of it is squeezed or cut
// in a small window. The caller gives the body its layout; widgets added to
// that layout stay descendants of the page (its style sheet still applies).
QWidget *addScrollingBody(QWidget *page, QBoxLayout *outer, const QString &name);

} // namespace SettingsPages
