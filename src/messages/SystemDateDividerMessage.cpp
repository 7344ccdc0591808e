/*
 * Draws a calendar day between two horizontal lines. The day is formatted when the widget is
 * built, in the locale that matches the interface language at that moment, so a row already built
 * keeps its old wording after a language change.
 */
#include "SystemDateDividerMessage.h"

#include "Language.h"
#include "Settings.h"
#include "SystemRowParts.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>

// MMMM is the full month name, so the locale decides the word: 5 March reads "05 March" followed
// by the year in English.
const QString SystemDateDividerMessage::m_dateTimeFormat = QStringLiteral("dd MMMM yyyy");

SystemDateDividerMessage::SystemDateDividerMessage(const QDateTime &time)
    : BaseSystemMessage(BaseSystemMessage::DateDivider, 0, time, QVariant())
{
}

QLocale SystemDateDividerMessage::interfaceLocale()
{
    using namespace QuorvelCommon::Language;
    switch (fromString(QuorvelSettings::Settings::getInstance()->getLanguage())) {
    case Russian:
        return QLocale(QLocale::Russian, QLocale::Russia);
    case German:
        return QLocale(QLocale::German, QLocale::Germany);
    case French:
        return QLocale(QLocale::French, QLocale::France);
    case English:
        break;
    }
    // English leaves the switch by its break and ends here, as would a value that has no case.
    return QLocale(QLocale::English, QLocale::UnitedStates);
}

QWidget *SystemDateDividerMessage::createWidget()
{
    auto *row = new QWidget;
    row->setObjectName(QStringLiteral("systemDateDividerMessageWidget"));
    auto *layout = new QHBoxLayout(row);
    auto *left = new QFrame;
    left->setFrameShape(QFrame::HLine);
    auto *right = new QFrame;
    right->setFrameShape(QFrame::HLine);
    layout->addWidget(left);
    layout->addWidget(SystemRowParts::compactLabel(interfaceLocale().toString(time(), m_dateTimeFormat)));
    layout->addWidget(right);
    return row;
}
