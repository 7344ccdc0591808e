/*
 * Makes the widgets the sign-in pages are put together from, styles the pages and names their
 * controls for screen readers. Nothing is kept here between calls: what has to be remembered sits
 * on the widgets, as object names that nameControls() searches by and as a property marking the
 * names set here. A page makes its widgets, sets their texts and then calls nameControls(),
 * because the names are taken from placeholders and tool tips.
 */
#include "SignInForm.h"

#include "ClickableLabel.h"
#include "KitStyle.h"
#include "Settings.h"
#include "SharedDefaults.h"

#include <QCoreApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTextDocument>
#include <QTextDocumentFragment>

namespace SignInForm {

namespace {

constexpr int kSessionPrefixLength = 5;

} // namespace

void applyStyleSheet(QWidget *page, const QString &relativePath)
{
    // Without this attribute Qt does not draw a style sheet's background for a plain QWidget
    // subclass.
    page->setAttribute(Qt::WA_StyledBackground, true);
    page->setStyleSheet(KitStyle::readStyleSheet(SharedDefaults::styleSheetPath(relativePath)));
}

QLabel *makeLabel(const QString &objectName, QWidget *parent)
{
    auto *label = new QLabel(parent);
    label->setObjectName(objectName);
    label->setAlignment(Qt::AlignCenter);
    return label;
}

QLineEdit *makeEdit(const QString &objectName, QWidget *parent)
{
    auto *edit = new QLineEdit(parent);
    edit->setObjectName(objectName);
    edit->setFrame(false);
    // The field opens no menu of its own: Qt hands the context menu event on to the parent widget.
    edit->setContextMenuPolicy(Qt::NoContextMenu);
    return edit;
}

QLineEdit *makePasswordEdit(const QString &objectName, QWidget *parent)
{
    QLineEdit *edit = makeEdit(objectName, parent);
    edit->setEchoMode(QLineEdit::Password);
    edit->setInputMethodHints(Qt::ImhHiddenText | Qt::ImhSensitiveData | Qt::ImhNoAutoUppercase
                              | Qt::ImhNoPredictiveText);
    return edit;
}

ClickableLabel *makeEye(const QString &objectName, QWidget *parent)
{
    auto *eye = new ClickableLabel(parent);
    eye->setObjectName(objectName);
    eye->setCursor(Qt::PointingHandCursor);
    nameEye(eye);
    return eye;
}

QPushButton *makeButton(const QString &objectName, QWidget *parent)
{
    auto *button = new QPushButton(parent);
    button->setObjectName(objectName);
    button->setFlat(true);
    // In a dialog an auto-default button is pressed by Return, which would come on top of a page's
    // own handling of Return in its fields.
    button->setAutoDefault(false);
    button->setCursor(Qt::PointingHandCursor);
    return button;
}

QLabel *makeVersion(QWidget *parent)
{
    QLabel *label = makeLabel(QStringLiteral("version"), parent);
    label->setText(QCoreApplication::applicationVersion());
    return label;
}

// The row is returned without a parent. The caller has to add it to a layout, which then owns it
// and moves the widgets to its own parent widget.
QHBoxLayout *centredRow(std::initializer_list<QWidget *> widgets)
{
    auto *row = new QHBoxLayout;
    row->setSpacing(0);
    row->addStretch();
    for (QWidget *widget : widgets)
        row->addWidget(widget);
    row->addStretch();
    return row;
}

void addCentred(QBoxLayout *layout, QWidget *widget)
{
    // With an alignment given, the widget keeps its preferred width instead of being stretched
    // over the whole column.
    layout->addWidget(widget, 0, Qt::AlignHCenter);
}

namespace {

// Marks the names set here, so that they follow a change of language.
constexpr const char *kNamedFromText = "quorvelNamedFromText";

void nameFrom(QWidget *widget, QString text)
{
    // A name that was set elsewhere wins and is left alone; one set here carries the property and
    // may be replaced.
    if (!widget->accessibleName().isEmpty() && !widget->property(kNamedFromText).toBool())
        return;
    // Tool tips and placeholders may hold HTML, whose tags must not be read aloud: "<b>Login</b>"
    // becomes "Login".
    if (Qt::mightBeRichText(text))
        text = QTextDocumentFragment::fromHtml(text).toPlainText();
    widget->setAccessibleName(text.trimmed());
    widget->setProperty(kNamedFromText, true);
}

} // namespace

void nameControls(QWidget *page)
{
    for (QLineEdit *edit : page->findChildren<QLineEdit *>()) {
        if (!edit->placeholderText().isEmpty())
            nameFrom(edit, edit->placeholderText());
    }
    for (QPushButton *button : page->findChildren<QPushButton *>()) {
        // A button with a text needs no name, as assistive tools read its text.
        if (button->text().isEmpty() && !button->toolTip().isEmpty())
            nameFrom(button, button->toolTip());
    }
    // The eyes are the pages' only clickable labels.
    for (ClickableLabel *eye : page->findChildren<ClickableLabel *>())
        nameEye(eye);
    // The icon before a field says what the field is: it names it and is its label.
    for (QLabel *label : page->findChildren<QLabel *>()) {
        const QString name = label->objectName();
        if (name == QLatin1String("logo")) {
            nameFrom(label, QCoreApplication::applicationName());
            continue;
        }
        if (!name.endsWith(QLatin1String("Icon")))
            continue;
        // Widgets join the focus chain in the order they are made, labels included, so an icon has
        // to be made shortly before its field. The search makes at most 8 further steps from the
        // icon's neighbour and gives up quietly if it meets no line edit.
        QWidget *next = label->nextInFocusChain();
        for (int step = 0; next && step < 8 && !qobject_cast<QLineEdit *>(next); ++step)
            next = next->nextInFocusChain();
        if (auto *edit = qobject_cast<QLineEdit *>(next)) {
            label->setBuddy(edit);
            nameFrom(label, edit->placeholderText());
        }
    }
}

void nameEye(ClickableLabel *eye)
{
    nameFrom(eye, QCoreApplication::translate("SignInForm", "Показать пароль"));
}

void toggleEchoMode(QLineEdit *edit)
{
    edit->setEchoMode(edit->echoMode() == QLineEdit::Password ? QLineEdit::Normal : QLineEdit::Password);
}

QString sessionStart(const QuorvelSettings::Settings &settings)
{
    // left() returns a shorter id whole and an empty one as empty, which the pages test for to
    // show a text instead.
    return settings.session().left(kSessionPrefixLength);
}

} // namespace SignInForm
