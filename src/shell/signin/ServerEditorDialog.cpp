/*
 * Takes one address in a line edit and hands it to a callback once the dialog has finished. OK
 * runs through accepted(), which sets m_accepted before closing; the finished handler set up in
 * getText() looks at that flag, not at the result code. Cancel and Escape leave it false.
 * accepted() and rejected() here are slots that hide QDialog's signals of the same names.
 */
#include "ServerEditorDialog.h"

#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QRegExpValidator>
#include <QVBoxLayout>

namespace {

// 1 to 65535, without leading zeros.
const QString kPort = QStringLiteral(
    "([1-9][0-9]{0,3}|[1-5][0-9]{4}|6[0-4][0-9]{3}|65[0-4][0-9]{2}|655[0-2][0-9]|6553[0-5])");

} // namespace

// A host name with a top-level domain, optionally followed by "/wss", "/ws"
// or a port; or a single label (such as "localhost") with a port.
const QString ServerEditorDialog::kHostPattern
    = QStringLiteral("((?![-](\\w)+|(\\w)+[-][.])([a-zA-Z0-9-]{1,63})[.])*((?![-](\\w)+|(\\w)+[-][.])([a-zA-"
                     "Z0-9-]{2,63})[.])"
                     "([a-z]{2,6}(/wss|/ws|:%1)?)|([a-zA-Z0-9-]{1,63}):%1")
          .arg(kPort);

ServerEditorDialog::ServerEditorDialog(QWidget *parent, const QString &title, const QString &labelText,
                                       const QString &initialText, Qt::WindowFlags flags)
    : QDialog(parent, flags)
{
    setWindowTitle(title);
    setObjectName(QStringLiteral("ServerEditorDialog"));

    auto *label = new QLabel(labelText, this);
    label->setObjectName(QStringLiteral("label"));
    m_edit = new QLineEdit(initialText, this);
    m_edit->setObjectName(QStringLiteral("serverEdit"));
    label->setBuddy(m_edit);
    m_edit->setMinimumWidth(280);
    // The whole text has to match: "chat.example.com:443" passes as two labels with their dots,
    // then "com", then the port, while ":0443" at the end fails, as a port begins with 1 to 9.
    m_edit->setValidator(
        new QRegExpValidator(QRegExp(kHostPattern, Qt::CaseSensitive, QRegExp::RegExp), m_edit));

    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    m_okButton = buttons->button(QDialogButtonBox::Ok);
    // Stays off until textChanged fires, so a dialog opened with an address needs an edit before
    // OK works.
    m_okButton->setEnabled(false);

    auto *column = new QVBoxLayout(this);
    column->addWidget(label);
    column->addWidget(m_edit);
    column->addWidget(buttons);

    connect(m_edit, &QLineEdit::textChanged, this, &ServerEditorDialog::serverNameChanged);
    connect(buttons, &QDialogButtonBox::accepted, this, &ServerEditorDialog::accepted);
    connect(buttons, &QDialogButtonBox::rejected, this, &ServerEditorDialog::rejected);
}

void ServerEditorDialog::getText(QObject *context, std::function<void(const QString &)> done)
{
    setAttribute(Qt::WA_DeleteOnClose);
    QPointer<QObject> guard(context);
    connect(this, &QDialog::finished, this, [this, guard, done](int) {
        // Read before clear(), which empties the field.
        const QString text = m_edit->text();
        m_edit->clear();
        if (m_accepted && guard && done)
            done(text);
    });
    open();
}

void ServerEditorDialog::serverNameChanged(QString name)
{
    m_okButton->setEnabled(!name.isEmpty());
}

void ServerEditorDialog::accepted()
{
    m_accepted = true;
    QDialog::accept();
}

void ServerEditorDialog::rejected()
{
    m_accepted = false;
    QDialog::reject();
}

void ServerEditorDialog::open()
{
    // Escape goes to reject() without passing rejected(), so the flag has to start out false on
    // each opening.
    m_accepted = false;
    QDialog::open();
}

void ServerEditorDialog::done(int r)
{
    QDialog::done(r);
}

// Does not set m_accepted: closing this way makes getText() report nothing.
void ServerEditorDialog::accept()
{
    QDialog::accept();
}

void ServerEditorDialog::reject()
{
    QDialog::reject();
}

#include "moc_ServerEditorDialog.cpp"
