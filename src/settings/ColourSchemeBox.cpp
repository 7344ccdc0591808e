/*
 * Offers system, light and dark colours as radio buttons. Each button's id in the group is its
 * DesktopColourScheme::Choice value, which choose() casts back, stores as text in the settings and
 * hands to the active scheme, so there is no separate apply step. The stored value is read only in
 * the constructor.
 */
#include "ColourSchemeBox.h"

#include "DesktopColourScheme.h"
#include "Settings.h"
#include "WrappingRadioButton.h"

#include <QButtonGroup>
#include <QRadioButton>
#include <QVBoxLayout>

ColourSchemeBox::ColourSchemeBox(QuorvelSettings::Settings *settings, QWidget *parent)
    : WrappingGroupBox(parent)
    , m_settings(settings)
    , m_group(new QButtonGroup(this))
{
    setTitle(tr("Оформление"));
    setObjectName(QStringLiteral("colourSchemeBox"));
    setFlat(true);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(20, 20, 20, 20);
    column->setSpacing(10);
    const struct
    {
        DesktopColourScheme::Choice choice;
        QString text;
        const char *name;
    } choices[] = {
        {DesktopColourScheme::Choice::System, tr("Как в системе"), "colourSchemeSystem"},
        {DesktopColourScheme::Choice::Light, tr("Светлая"), "colourSchemeLight"},
        {DesktopColourScheme::Choice::Dark, tr("Тёмная"), "colourSchemeDark"},
    };
    const auto saved = DesktopColourScheme::choiceFromString(m_settings->getColourScheme());
    for (const auto &choice : choices) {
        auto *button = new WrappingRadioButton(choice.text, this);
        button->setObjectName(QLatin1String(choice.name));
        m_group->addButton(button, static_cast<int>(choice.choice));
        // The click handler is connected after this loop, and idClicked does not fire for
        // setChecked(), so showing the stored choice does not write it back.
        button->setChecked(choice.choice == saved);
        column->addWidget(button);
    }
    connect(m_group, &QButtonGroup::idClicked, this, &ColourSchemeBox::choose);
}

QRadioButton *ColourSchemeBox::button(int choice) const
{
    return qobject_cast<QRadioButton *>(m_group->button(choice));
}

void ColourSchemeBox::choose(int choice)
{
    const auto chosen = static_cast<DesktopColourScheme::Choice>(choice);
    m_settings->setColourScheme(DesktopColourScheme::choiceToString(chosen));
    // active() may return null; the choice is then only stored.
    if (DesktopColourScheme *colours = DesktopColourScheme::active())
        colours->setChoice(chosen);
}
