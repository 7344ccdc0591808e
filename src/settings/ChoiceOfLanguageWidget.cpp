/*
 * Lets the user pick Russian or English, and the colour scheme, on one page. init() reads the
 * stored language into m_savedLanguage and checks the matching button; clicked() compares the
 * checked button with it and shows the apply button only when they differ; pressSave() writes the
 * choice and makes it the new baseline. The constructor ends with init(), and calling init() again
 * drops a choice that was not applied. The colour box works apart from this path and does not wait
 * for the apply button.
 */
#include "ChoiceOfLanguageWidget.h"

#include "ColourSchemeBox.h"
#include "FocusBackOnHide.h"
#include "KitStyle.h"
#include "LockedMark.h"
#include "ScrollingBody.h"
#include "Settings.h"
#include "SharedDefaults.h"
#include "TextScale.h"
#include "UserPrompt.h"

#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QStyle>
#include <QVBoxLayout>

using QuorvelCommon::Language::Language;

ChoiceOfLanguageWidget::ChoiceOfLanguageWidget(QWidget *parent, QuorvelSettings::Settings *settings)
    : QWidget(parent)
    , m_settings(settings ? settings : QuorvelSettings::Settings::getInstance())
{
    setObjectName(QStringLiteral("ChoiceOfLanguageWidget"));
    setAttribute(Qt::WA_StyledBackground);
    resize(400, 300);
    auto *outer = new QVBoxLayout(this);
    outer->setObjectName(QStringLiteral("verticalLayout"));
    const int bottom = outer->contentsMargins().bottom();
    outer->setContentsMargins(0, 0, 0, bottom);

    auto *header = new QLabel(tr("Язык приложения"), this);
    header->setObjectName(QStringLiteral("header"));
    header->setMinimumHeight(55);
    header->setAlignment(Qt::AlignCenter);
    QuorvelCommon::TextScale::setPointSize(header, 13);
    outer->addWidget(header);

    auto *choices = new QVBoxLayout;
    choices->setObjectName(QStringLiteral("verticalLayout_2"));
    choices->setSpacing(15);
    choices->setContentsMargins(20, 5, 0, 20);
    m_rus = new QRadioButton(QStringLiteral("Русский"), this);
    m_rus->setObjectName(QStringLiteral("rus"));
    m_rus->setMinimumHeight(11);
    // init() at the end of the constructor replaces this check with the stored language.
    m_rus->setChecked(true);
    m_en = new QRadioButton(QStringLiteral("English"), this);
    m_en->setObjectName(QStringLiteral("en"));
    m_en->setMinimumHeight(11);
    choices->addWidget(m_rus);
    choices->addWidget(m_en);
    // The organisation may have fixed the language.
    m_locked = new LockedMark(this);
    choices->addWidget(m_locked);
    // The lock is read from the settings once, here; init() does not ask for it again.
    m_locked->lock({m_rus, m_en}, m_settings->isLocked(QuorvelSettings::Settings::m_language));
    m_save = new QPushButton(tr("Применить"), this);
    m_save->setObjectName(QStringLiteral("save"));
    m_save->setMaximumWidth(150);
    FocusBackOnHide::watch(m_save);
    choices->addWidget(m_save);
    // Below the header the page scrolls when the pane is lower than it needs.
    auto *body = new QVBoxLayout(SettingsPages::addScrollingBody(this, outer, QStringLiteral("body")));
    body->setContentsMargins(0, 0, 0, 0);
    body->addLayout(choices);
    // The colours are chosen here too: a choice of how the client looks.
    m_colours = new ColourSchemeBox(m_settings, this);
    auto *coloursRow = new QVBoxLayout;
    coloursRow->setContentsMargins(20, 10, 20, 0);
    coloursRow->addWidget(m_colours);
    body->addLayout(coloursRow);
    body->addStretch(1);

    setStyleSheet(KitStyle::readStyleSheet(
        SharedDefaults::styleSheetPath(QStringLiteral("Forms/Settings/ChoiceOfLanguageWidget.qss"))));
    // clicked comes from the user's press and not from setChecked(), so init() can switch the
    // buttons without running the slot.
    connect(m_rus, &QRadioButton::clicked, this, &ChoiceOfLanguageWidget::clicked);
    connect(m_en, &QRadioButton::clicked, this, &ChoiceOfLanguageWidget::clicked);
    connect(m_save, &QPushButton::clicked, this, &ChoiceOfLanguageWidget::pressSave);
    // Last, because init() uses both radio buttons and the apply button.
    init();
}

void ChoiceOfLanguageWidget::repolishButtons()
{
    KitStyle::repolish(m_rus);
    KitStyle::repolish(m_en);
}

void ChoiceOfLanguageWidget::init()
{
    m_save->hide();
    m_savedLanguage = QuorvelCommon::Language::fromString(m_settings->getLanguage());
    m_chosenLanguage = m_savedLanguage;
    // Auto-exclusive buttons cannot both be cleared one by one.
    m_rus->setAutoExclusive(false);
    m_en->setAutoExclusive(false);
    m_rus->setChecked(false);
    m_en->setChecked(false);
    // Exclusivity has to be back before the page is used, or later clicks could leave both buttons
    // checked.
    m_rus->setAutoExclusive(true);
    m_en->setAutoExclusive(true);
    // Any result other than Russian checks English, so exactly one button ends up checked.
    if (m_savedLanguage == QuorvelCommon::Language::Russian)
        m_rus->setChecked(true);
    else
        m_en->setChecked(true);
    repolishButtons();
}

void ChoiceOfLanguageWidget::clicked()
{
    repolishButtons();
    // With Russian saved, checking English records English as the choice and shows the button;
    // checking Russian again matches neither branch and hides it, as nothing is left to write.
    if (m_rus->isChecked() && m_savedLanguage != QuorvelCommon::Language::Russian) {
        m_chosenLanguage = QuorvelCommon::Language::Russian;
        m_save->show();
    } else if (m_en->isChecked() && m_savedLanguage != QuorvelCommon::Language::English) {
        m_chosenLanguage = QuorvelCommon::Language::English;
        m_save->show();
    } else {
        m_save->hide();
    }
}

void ChoiceOfLanguageWidget::pressSave()
{
    m_save->hide();
    m_settings->setLanguage(m_chosenLanguage == QuorvelCommon::Language::Russian ? QStringLiteral("Russian")
                                                                                 : QStringLiteral("English"));
    // From here on clicks are compared with the language just written: after Russian is replaced
    // by English, checking Russian brings the button back.
    m_savedLanguage = m_chosenLanguage;
    UserPrompt::information(this, tr("Внимание"),
                            tr("Для того, чтобы изменения вступили в силу, перезапустите приложение"));
}

#include "moc_ChoiceOfLanguageWidget.cpp"
