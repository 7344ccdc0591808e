/*
 * Watches a password field, shows an estimate of its strength and can fill it with a generated
 * phrase. Each change of the text runs updateEstimate(), which refreshes the estimate, its colour,
 * the field's accessible description and the panel's height, and then starts or stops the timer
 * that speaks the estimate. generatePassphrase() takes the same path by setting the field's text.
 * The two fields are held by QPointer and checked before use, as they may be gone or never given.
 */
#include "PasswordStrengthPanel.h"

#include "Announcer.h"
#include "KitStyle.h"
#include "Passphrase.h"
#include "PasswordStrength.h"
#include "TextScale.h"

#include <QClipboard>
#include <QEvent>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>

PasswordStrengthPanel::PasswordStrengthPanel(QLineEdit *password, QLineEdit *confirm, double minimumLog10,
                                             QWidget *parent)
    : QWidget(parent)
    , m_password(password)
    , m_confirm(confirm)
    , m_minimumLog10(minimumLog10)
{
    setObjectName(QStringLiteral("passwordStrength"));
    m_rule = new QLabel(this);
    m_rule->setObjectName(QStringLiteral("passwordRule"));
    m_estimate = new QLabel(this);
    m_estimate->setObjectName(QStringLiteral("passwordEstimate"));
    for (QLabel *label : {m_rule, m_estimate}) {
        label->setWordWrap(true);
        label->setTextFormat(Qt::PlainText);
    }
    m_generate = new QPushButton(this);
    m_generate->setObjectName(QStringLiteral("generatePassphrase"));
    // In a dialog, push buttons are auto-default, and Enter in the password field could then press
    // this one.
    m_generate->setAutoDefault(false);

    m_phraseRow = new QWidget(this);
    m_phraseRow->setObjectName(QStringLiteral("passphraseRow"));
    m_phrase = new QLabel(m_phraseRow);
    m_phrase->setObjectName(QStringLiteral("passphrase"));
    m_phrase->setTextFormat(Qt::PlainText);
    m_phrase->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    m_phrase->setFocusPolicy(Qt::StrongFocus);
    m_phrase->setWordWrap(true);
    m_copy = new QPushButton(m_phraseRow);
    m_copy->setObjectName(QStringLiteral("copyPassphrase"));
    m_copy->setAutoDefault(false);
    // The phrase has no spaces to wrap at: the button goes under it.
    auto *phraseLine = new QVBoxLayout(m_phraseRow);
    phraseLine->setContentsMargins(0, 0, 0, 0);
    phraseLine->setSpacing(4);
    phraseLine->addWidget(m_phrase);
    phraseLine->addWidget(m_copy, 0, Qt::AlignLeft);
    m_phraseRow->hide();

    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(4);
    column->addWidget(m_rule);
    column->addWidget(m_estimate);
    column->addWidget(m_generate, 0, Qt::AlignLeft);
    column->addWidget(m_phraseRow);
    setStyleSheet(QuorvelCommon::TextScale::styleSheet(
        QStringLiteral("QLabel#passwordEstimate[weak=\"true\"] { color: @error; }"
                       "QLabel#passwordEstimate[weak=\"false\"] { color: @success; }"
                       "QLabel#passphrase { font-family: monospace; }")
        + KitStyle::framedButtonRules(QStringLiteral("QPushButton#generatePassphrase"))));

    // Each start() begins the wait again: with changes at 0, 500 and 1000 ms the estimate is
    // spoken at 2200 ms.
    m_announce.setSingleShot(true);
    m_announce.setInterval(kAnnounceDelayMs);
    connect(&m_announce, &QTimer::timeout, this, [this] {
        // Checked again here because the field may have been deleted or the panel hidden during
        // the wait.
        if (m_password && !m_password->text().isEmpty() && isVisible())
            Announcer::announce(this, m_estimate->text());
    });
    if (m_password)
        connect(m_password, &QLineEdit::textChanged, this, [this] {
            updateEstimate();
            if (m_password->text().isEmpty())
                m_announce.stop();
            else
                m_announce.start();
        });
    connect(m_generate, &QPushButton::clicked, this, &PasswordStrengthPanel::generatePassphrase);
    connect(m_copy, &QPushButton::clicked, this, &PasswordStrengthPanel::copyPassphrase);

    // Comes last because it writes to the labels and buttons made above. It also estimates any
    // text already in the field.
    retranslateUi();
}

void PasswordStrengthPanel::setUserWords(std::function<QStringList()> words)
{
    // The function is kept and called at later estimates, so whatever it refers to must live as
    // long as the panel or until it is replaced.
    m_userWords = std::move(words);
    updateEstimate();
}

QStringList PasswordStrengthPanel::userWords() const
{
    return m_userWords ? m_userWords() : QStringList();
}

double PasswordStrengthPanel::guessesLog10() const
{
    return m_password ? PasswordStrength::guessesLog10(m_password->text(), userWords()) : 0.0;
}

// Worked out from the field's text at the time of the call, not from the estimate on show. Without
// a field the guess count passed on is 0.0.
QString PasswordStrengthPanel::refusal() const
{
    return PasswordStrength::refusalText(guessesLog10(), m_minimumLog10);
}

void PasswordStrengthPanel::generatePassphrase()
{
    const QString phrase = Passphrase::generate(m_minimumLog10);
    if (phrase.isEmpty()) {
        // The fields stay as they are and the phrase label carries the message instead. The hidden
        // copy button is what tells copyPassphrase() and updateEstimate() that the label holds no
        // phrase.
        m_phrase->setText(tr("Список слов не найден: придумайте пароль сами."));
        m_copy->hide();
        m_phraseRow->show();
        fitHeight();
        Announcer::announce(this, m_phrase->text());
        return;
    }
    // setText() runs updateEstimate() before it returns, so m_estimate already describes the new
    // phrase when it is announced below. An older phrase on show is hidden and cleared on the way,
    // which is why the label is filled only afterwards.
    if (m_password)
        m_password->setText(phrase);
    if (m_confirm)
        m_confirm->setText(phrase);
    m_phrase->setText(phrase);
    m_phrase->setAccessibleName(tr("Придуманный пароль"));
    m_copy->show();
    m_phraseRow->show();
    fitHeight();
    // Filling the field started the timer. It is stopped because the announcement below already
    // contains the estimate, which would otherwise be spoken twice.
    m_announce.stop();
    Q_EMIT passphraseFilled();
    Announcer::announce(this,
                        tr("Пароль придуман и вписан в поля; он показан под кнопкой, его можно "
                           "скопировать. %1")
                            .arg(m_estimate->text()));
}

bool PasswordStrengthPanel::hasHeightForWidth() const
{
    return true;
}

int PasswordStrengthPanel::heightForWidth(int width) const
{
    return layout()->totalHeightForWidth(width);
}

// A panel of a fixed width (the sign-in pages) is made as tall as its
// wrapped texts at that width: the pages' centred rows ask a widget for its
// size hint alone, never for a height at a width.
void PasswordStrengthPanel::fitHeight()
{
    // Enough for a panel of free width, whose parent layout then asks for its height again. Equal
    // minimum and maximum widths mean a fixed width: at 320 for both, the height is fixed to what
    // the layout needs at 320.
    updateGeometry();
    if (minimumWidth() != maximumWidth())
        return;
    // Layouts cache their sizes, so the inner and the outer one are both made to measure the
    // changed texts again.
    m_phraseRow->layout()->invalidate();
    layout()->invalidate();
    setFixedHeight(layout()->totalHeightForWidth(minimumWidth()));
}

void PasswordStrengthPanel::copyPassphrase()
{
    // Keeps the message about a missing word list from being copied as if it were a password.
    if (!m_copy->isVisible() || m_phrase->text().isEmpty())
        return;
    QGuiApplication::clipboard()->setText(m_phrase->text());
    Announcer::announce(this, tr("Пароль скопирован"));
}

void PasswordStrengthPanel::updateEstimate()
{
    const QString text = m_password ? m_password->text() : QString();
    // A phrase shown beside a field that no longer holds it would mislead.
    if (m_phraseRow->isVisibleTo(this) && m_copy->isVisibleTo(m_phraseRow) && text != m_phrase->text()) {
        // isVisibleTo() ignores whether the panel itself is on screen, so a stale phrase is
        // dropped in a hidden panel too. A message in the phrase's place stays, as its copy button
        // is hidden.
        m_phraseRow->hide();
        m_phrase->clear();
        fitHeight();
    }
    QString estimate;
    bool weak = false;
    if (!text.isEmpty()) {
        const double log10 = PasswordStrength::guessesLog10(text, userWords());
        estimate = PasswordStrength::estimateText(log10);
        // Reaching the minimum is enough: with a minimum of 10, an estimate of 9.9 is weak and 10
        // is not.
        weak = log10 < m_minimumLog10;
    }
    m_estimate->setText(estimate);
    m_estimate->setVisible(!estimate.isEmpty());
    // The wrapped texts may take another number of lines.
    fitHeight();
    // The [weak] selectors set in the constructor are evaluated on polishing, so the label is
    // polished again to change colour.
    m_estimate->setProperty("weak", weak);
    m_estimate->style()->unpolish(m_estimate);
    m_estimate->style()->polish(m_estimate);
    // The field's description is the estimate while there is one; an error a
    // form put there is left to the form.
    if (m_password) {
        const QString description = m_password->accessibleDescription();
        // Text equal to m_description was written by the panel and may be replaced. If a form
        // writes its own error it stays until the form clears it; the next estimate then fills the
        // description again.
        if (description.isEmpty() || description == m_description) {
            m_password->setAccessibleDescription(estimate);
            m_description = estimate;
        }
    }
}

void PasswordStrengthPanel::retranslateUi()
{
    m_rule->setText(PasswordStrength::ruleText(m_minimumLog10));
    m_generate->setText(tr("Придумать пароль"));
    m_copy->setText(tr("Копировать"));
    m_copy->setAccessibleName(tr("Копировать придуманный пароль"));
    // The estimate is a translated text too, so it is made again after a language change.
    updateEstimate();
}

void PasswordStrengthPanel::showEvent(QShowEvent *event)
{
    // Styled by now: the texts' lines are known.
    fitHeight();
    // The height is settled before the base class handles the event.
    QWidget::showEvent(event);
}

void PasswordStrengthPanel::changeEvent(QEvent *event)
{
    // New captions may wrap differently, but updateEstimate() already fits the height on this
    // path. A font or style change leaves the texts alone, so only the height is worked out again.
    if (event->type() == QEvent::LanguageChange)
        retranslateUi();
    else if (event->type() == QEvent::FontChange || event->type() == QEvent::StyleChange)
        fitHeight();
    QWidget::changeEvent(event);
}
