/*
 * Builds three radio buttons, two of them with a lifetime picker, and reports each choice through
 * sgGetTimeMsg as a mode and a number of seconds. A click handler hides the picker that does not
 * belong to its mode, stores the mode in m_type and emits the signal before it restyles the
 * buttons. itemChanged() relies on m_type to know which picker to read. A lifetime is recognised
 * by its translated text, so filling the pickers and reading them back both go through
 * lifetimeText().
 */
#include "Msg_SD_Widget.h"

#include "KitStyle.h"
#include "SharedDefaults.h"
#include "ZkNumberEdit.h"

#include <QCoreApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QRadioButton>
#include <QStyle>
#include <QVBoxLayout>
#include <QVariant>

namespace {

// Pairs a picker text, kept untranslated as the translation key, with its length in seconds.
struct Lifetime
{
    const char *text;
    int seconds;
};

// The macro only marks the texts for translation; lifetimeText() translates them at each use. The
// table's order is the order in the pickers, and the leading spaces are part of the key.
const Lifetime kLifetimes[] = {
    {QT_TRANSLATE_NOOP("Msg_SD_Widget", " 1 сек"), 1},
    {QT_TRANSLATE_NOOP("Msg_SD_Widget", " 5 сек"), 5},
    {QT_TRANSLATE_NOOP("Msg_SD_Widget", "30 сек"), 30},
    {QT_TRANSLATE_NOOP("Msg_SD_Widget", " 1 мин"), 60},
    {QT_TRANSLATE_NOOP("Msg_SD_Widget", " 5 мин"), 300},
    {QT_TRANSLATE_NOOP("Msg_SD_Widget", "30 мин"), 1800},
    {QT_TRANSLATE_NOOP("Msg_SD_Widget", " 1 час"), 3600},
    {QT_TRANSLATE_NOOP("Msg_SD_Widget", " 6 час"), 21600},
    {QT_TRANSLATE_NOOP("Msg_SD_Widget", " сутки"), 86400},
};

QString lifetimeText(const Lifetime &lifetime)
{
    return QCoreApplication::translate("Msg_SD_Widget", lifetime.text);
}

// Style sheet selectors on a property are not evaluated again when it changes, so the button is
// polished anew. A selector has to spell the property exactly as here.
void setChosen(QRadioButton *button, bool chosen)
{
    button->setProperty("cliked", chosen);
    button->style()->unpolish(button);
    button->style()->polish(button);
}

} // namespace

Msg_SD_Widget::Msg_SD_Widget(QWidget *parent)
    : QWidget(parent)
{
    setStyleSheet(
        KitStyle::readStyleSheet(SharedDefaults::styleSheetPath(QStringLiteral("msg_sd_widget.qss"))));

    auto *layout = new QVBoxLayout(this);
    initHead(layout);
    initOnceMsgLine(layout);
    initAlwaysMsgLine(layout);
    initBtnMsgNoSD(layout);

    // clicked, unlike toggled, is not emitted by setChecked(), so checking a button from code
    // reports nothing by itself.
    connect(m_onceButton, &QRadioButton::clicked, this, &Msg_SD_Widget::clickBtnOnceMsg);
    connect(m_alwaysButton, &QRadioButton::clicked, this, &Msg_SD_Widget::clickBtnAlwsysMsg);
    connect(m_offButton, &QRadioButton::clicked, this, &Msg_SD_Widget::clickBtnMsgNoSD);
    connect(m_oncePicker, &ZkNumberEdit::sgItemChanged, this, &Msg_SD_Widget::itemChanged);
    connect(m_alwaysPicker, &ZkNumberEdit::sgItemChanged, this, &Msg_SD_Widget::itemChanged);
}

void Msg_SD_Widget::initHead(QVBoxLayout *layout)
{
    m_head = new QLabel(tr("Отправлять временное\nсообщение:"), this);
    m_head->setObjectName(QStringLiteral("head"));
    layout->addWidget(m_head);
}

void Msg_SD_Widget::initOnceMsgLine(QVBoxLayout *layout)
{
    m_onceButton = addChoiceRow(layout, tr("Однократно"), QStringLiteral("onceButton"), &m_oncePicker,
                                QStringLiteral("oncePicker"));
}

void Msg_SD_Widget::initAlwaysMsgLine(QVBoxLayout *layout)
{
    m_alwaysButton = addChoiceRow(layout, tr("Постоянно "), QStringLiteral("alwaysButton"), &m_alwaysPicker,
                                  QStringLiteral("alwaysPicker"));
}

// Hands back two widgets, the button as the result and the picker through `picker`. Both are
// children of this widget, which also puts the radio buttons of all rows into one exclusive group.
QRadioButton *Msg_SD_Widget::addChoiceRow(QVBoxLayout *layout, const QString &text, const QString &buttonName,
                                          ZkNumberEdit **picker, const QString &pickerName)
{
    auto *row = new QHBoxLayout();
    auto *button = new QRadioButton(text, this);
    button->setObjectName(buttonName);
    *picker = makePicker(pickerName);
    row->addWidget(button);
    row->addWidget(*picker);
    layout->addLayout(row);
    return button;
}

void Msg_SD_Widget::initBtnMsgNoSD(QVBoxLayout *layout)
{
    m_offButton = new QRadioButton(tr("Отключено  "), this);
    m_offButton->setObjectName(QStringLiteral("offButton"));
    layout->addWidget(m_offButton);
}

ZkNumberEdit *Msg_SD_Widget::makePicker(const QString &objectName)
{
    auto *picker = new ZkNumberEdit(this);
    picker->setObjectName(objectName);
    for (const Lifetime &lifetime : kLifetimes)
        picker->addMyItem(lifetimeText(lifetime));
    picker->hide();
    return picker;
}

// Compares whole texts in the current language, spaces included: where no translation applies, " 5
// мин" gives 300 and "5 мин" gives 0.
int Msg_SD_Widget::getTimeByItem(const QString &item) const
{
    for (const Lifetime &lifetime : kLifetimes) {
        if (item == lifetimeText(lifetime))
            return lifetime.seconds;
    }
    return 0;
}

void Msg_SD_Widget::markChosen(QRadioButton *chosen)
{
    for (QRadioButton *button : {m_onceButton, m_alwaysButton, m_offButton})
        setChosen(button, button == chosen);
}

void Msg_SD_Widget::clickBtnOnceMsg()
{
    m_alwaysPicker->hide();
    // Set before the signal and before the picker appears, because itemChanged() reads it. A
    // directly connected slot runs while the buttons still show the previous choice.
    m_type = SD_ONCE;
    Q_EMIT sgGetTimeMsg(m_type, getTimeByItem(m_oncePicker->getCurrentItem()));
    m_oncePicker->show();
    markChosen(m_onceButton);
}

void Msg_SD_Widget::clickBtnAlwsysMsg()
{
    m_oncePicker->hide();
    m_type = SD_ALWAYS;
    Q_EMIT sgGetTimeMsg(m_type, getTimeByItem(m_alwaysPicker->getCurrentItem()));
    m_alwaysPicker->show();
    markChosen(m_alwaysButton);
}

void Msg_SD_Widget::clickBtnMsgNoSD()
{
    m_oncePicker->hide();
    m_alwaysPicker->hide();
    m_type = SD_NONE;
    Q_EMIT sgGetTimeMsg(m_type, 0);
    markChosen(m_offButton);
}

void Msg_SD_Widget::itemChanged()
{
    const ZkNumberEdit *picker = m_type == SD_ONCE ? m_oncePicker : m_alwaysPicker;
    Q_EMIT sgGetTimeMsg(m_type, getTimeByItem(picker->getCurrentItem()));
}

void Msg_SD_Widget::setNoneTypeMsg()
{
    const std::pair<QRadioButton *, bool> states[]
        = {{m_onceButton, false}, {m_alwaysButton, false}, {m_offButton, true}};
    for (const auto &[button, checked] : states) {
        // An exclusive group refuses to uncheck its checked button, so exclusivity is lifted while
        // each state is set.
        button->setAutoExclusive(false);
        button->setChecked(checked);
        button->setAutoExclusive(true);
    }
    // setChecked() does not emit clicked, so it is emitted by hand. That runs clickBtnMsgNoSD(),
    // which hides both pickers and reports SD_NONE with 0 seconds.
    Q_EMIT m_offButton->clicked(true);
}

#include "moc_Msg_SD_Widget.cpp"
