/*
 * Builds a fixed-size dialog from a server's JSON payload. The constructor has initUi() create the
 * widgets, then fills in the code and the formatted expiry and fixes the size. The code then lives
 * only in the line edit, which code() and copyToClipboard() read back, while the expiry text is
 * kept in m_expiry. Copying closes the dialog as accepted, the other button as rejected.
 */
#include "UserSearchCode.h"

#include "DateText.h"
#include "Json.h"
#include "TextScale.h"

#include <QApplication>
#include <QClipboard>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// The # selectors match the object names set in initUi(), so renaming one there silently drops its
// style. The text must stay Latin-1, as it is read with fromLatin1().
const char *const kStyleSheet = R"(
#UserSearchCode { background: @paper; border: 1px solid @fieldLine; }
* { font-family: "Open Sans"; }
#title { font-weight: bold; font-size: 18px; color: @accentText; max-width: 300px; }
QLineEdit { background: transparent; border: none; border-bottom: 1px solid @fieldLine; }
#timeToLife { font-size: 10px; color: @accentText; }
#helperText { font-size: 11px; color: @textMuted; }
QPushButton { padding: 6px; border-radius: 12px; font-size: 15px; min-width: 110px; }
#copy { color: @onAccent; background: @accent; }
#cancel { color: @accentText; background: none; }
)";

} // namespace

UserSearchCode::UserSearchCode(const QJsonObject &payload, QWidget *parent)
    : BaseDialog(parent)
{
    // Must come first: it creates the widgets used below. Called from a constructor, it runs this
    // class's version even if a subclass overrides it.
    initUi();
    m_code->setText(QuorvelCommon::Json::toString(payload.value(QStringLiteral("code"))));
    m_expiry = QuorvelCommon::DateText::dateTime(
        QuorvelCommon::Json::toDateTime(payload.value(QStringLiteral("expired_at"))));
    m_timeToLife->setText(tr("Код действителен до: %1").arg(m_expiry));
    connect(m_copy, &QPushButton::clicked, this, &UserSearchCode::copyToClipboard);
    connect(m_cancel, &QPushButton::clicked, this, &QDialog::reject);
    // Measured after the texts are set, so that they count. A hint 350 wide becomes 400, the
    // minimum set in initUi().
    setFixedSize(sizeHint().expandedTo(minimumSize()));
}

void UserSearchCode::initUi()
{
    setObjectName(QStringLiteral("UserSearchCode"));
    setWindowTitle(QStringLiteral("Dialog"));
    setMinimumWidth(400);
    setStyleSheet(QuorvelCommon::TextScale::styleSheet(QString::fromLatin1(kStyleSheet)));

    auto *layout = new QVBoxLayout(this);
    layout->setObjectName(QStringLiteral("verticalLayout"));
    layout->setSpacing(12);
    layout->setContentsMargins(20, 20, 20, 20);

    m_title = new QLabel(tr("Код поиска пользователя"), this);
    m_title->setObjectName(QStringLiteral("title"));
    layout->addWidget(m_title, 0, Qt::AlignHCenter);

    m_code = new QLineEdit(this);
    m_code->setObjectName(QStringLiteral("code"));
    // The code can still be selected and copied by hand, without the instruction around it.
    m_code->setReadOnly(true);
    m_code->setAlignment(Qt::AlignCenter);
    m_code->setAccessibleName(m_title->text());
    layout->addWidget(m_code);

    // A placeholder: the constructor replaces it with the expiry.
    m_timeToLife = new QLabel(tr("Время жизни"), this);
    m_timeToLife->setObjectName(QStringLiteral("timeToLife"));
    m_timeToLife->setAlignment(Qt::AlignCenter);
    layout->addWidget(m_timeToLife);

    m_helperText = new QLabel(tr("Отправьте этот код другому пользователю для поиска и добавления вас в его "
                                 "список контактов."),
                              this);
    m_helperText->setObjectName(QStringLiteral("helperText"));
    m_helperText->setAlignment(Qt::AlignCenter);
    m_helperText->setWordWrap(true);
    layout->addWidget(m_helperText);

    auto *buttons = new QHBoxLayout;
    m_copy = new QPushButton(tr("Скопировать"), this);
    m_copy->setObjectName(QStringLiteral("copy"));
    m_cancel = new QPushButton(tr("Назад"), this);
    m_cancel->setObjectName(QStringLiteral("cancel"));
    m_cancel->setAutoDefault(true);
    m_cancel->setFlat(false);
    buttons->addStretch();
    buttons->addWidget(m_copy);
    buttons->addWidget(m_cancel);
    buttons->addStretch();
    layout->addLayout(buttons);
}

QString UserSearchCode::code() const
{
    return m_code->text();
}

void UserSearchCode::copyToClipboard()
{
    QClipboard *clipboard = QApplication::clipboard();
    // Without a clipboard the dialog stays open and nothing is accepted.
    if (!clipboard)
        return;
    // Both values go in through one arg() call, so a code that itself contained "%2" would be kept
    // literally and not replaced by the expiry.
    clipboard->setText(
        tr("Вставьте этот код \"%1\" без кавычек в поле поиска на вкладе «Контакты» и вы найдете "
           "пользователя, создавшего приглашение. Код действителен до: %2.")
            .arg(m_code->text(), m_expiry),
        QClipboard::Clipboard);
    accept();
}

#include "moc_UserSearchCode.cpp"
