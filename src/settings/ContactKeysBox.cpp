/*
 * Shows the state of the contacts' keys as a count, a warning and a list, all rebuilt by refresh()
 * from ContactKeys, with names looked up in ContactList. refresh() runs on construction, on
 * showing, on a language change, and through scheduleRefresh() when the keys signal a change. Both
 * sources are held by QPointer, so the box may outlive them: without keys it shows a count of zero
 * and an empty list, and without contacts it shows ids for names.
 */
#include "ContactKeysBox.h"

#include "ContactKeys.h"
#include "ContactList.h"
#include "DateText.h"
#include "TextScale.h"
#include "ZK_User.h"

#include <QEvent>
#include <QLabel>
#include <QListWidget>
#include <QLocale>
#include <QTimer>
#include <QVBoxLayout>

ContactKeysBox::ContactKeysBox(ContactKeys *keys, ContactList *contacts, QWidget *parent)
    : WrappingGroupBox(parent)
    , m_keys(keys)
    , m_contacts(contacts)
    , m_count(new QLabel(this))
    , m_storeWarning(new QLabel(this))
    , m_changedTitle(new QLabel(this))
    , m_changed(new QListWidget(this))
{
    setObjectName(QStringLiteral("contactKeysBox"));
    setFlat(true);
    for (QLabel *label : {m_count, m_storeWarning, m_changedTitle}) {
        label->setTextFormat(Qt::PlainText);
        label->setWordWrap(true);
    }
    m_count->setObjectName(QStringLiteral("verifiedCount"));
    m_storeWarning->setObjectName(QStringLiteral("keyStoreWarning"));
    m_storeWarning->setStyleSheet(QuorvelCommon::TextScale::styleSheet(
        QStringLiteral("QLabel#keyStoreWarning { color: @error; background: @errorSoft; "
                       "padding: 6px 10px; }")));
    m_changedTitle->setObjectName(QStringLiteral("changedCodesLabel"));
    m_changed->setObjectName(QStringLiteral("changedCodes"));
    m_changed->setMaximumHeight(120);
    m_changed->setSelectionMode(QAbstractItemView::NoSelection);
    m_changedTitle->setBuddy(m_changed);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(m_count);
    layout->addWidget(m_storeWarning);
    layout->addWidget(m_changedTitle);
    layout->addWidget(m_changed);
    if (keys) {
        // Gathered per event-loop turn: a recovery marks every contact at once.
        connect(keys, &ContactKeys::contactChanged, this, &ContactKeysBox::scheduleRefresh);
        connect(keys, &ContactKeys::storeStateChanged, this, &ContactKeysBox::scheduleRefresh);
    }
    refresh();
}

// Rereads everything before the box is shown, which also picks up what no connected signal
// reports, such as a contact's new name.
void ContactKeysBox::showEvent(QShowEvent *event)
{
    refresh();
    WrappingGroupBox::showEvent(event);
}

// The texts are set in refresh() and not in the constructor, so a refresh alone retranslates the
// whole box.
void ContactKeysBox::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::LanguageChange)
        refresh();
    WrappingGroupBox::changeEvent(event);
}

void ContactKeysBox::scheduleRefresh()
{
    if (m_refreshQueued)
        return;
    m_refreshQueued = true;
    // If the keys signal 200 changes in one turn, the first queues the timer and the other 199
    // return at the flag. The flag is cleared before refresh(), so a change signalled during it
    // queues another. With this as the context object, the call is dropped if the box is destroyed
    // first.
    QTimer::singleShot(0, this, [this] {
        m_refreshQueued = false;
        refresh();
    });
}

void ContactKeysBox::refresh()
{
    setTitle(tr("Коды безопасности"));
    const int verified = m_keys ? m_keys->verifiedCount() : 0;
    QString count = tr("Проверенных контактов: %1. Код безопасности сравнивают в сведениях о собеседнике "
                       "(кнопка со щитом в диалоге).")
                        .arg(verified);
    if (m_keys && m_keys->requiresVerified())
        count += QLatin1Char(' ')
            + tr("Ключи переписки шифруются только для собеседников с проверенным кодом (задано вашей "
                 "организацией).");
    m_count->setText(count);
    const ContactKeys::StoreState state = m_keys ? m_keys->storeState() : ContactKeys::StoreState::Memory;
    const bool lost = state == ContactKeys::StoreState::Missing || state == ContactKeys::StoreState::Damaged;
    // The second text is also set for the states that are not lost; it stays unseen because
    // setVisible() below hides the label.
    m_storeWarning->setText(
        state == ContactKeys::StoreState::Damaged
            ? tr("Сохранённые ключи контактов повреждены. Отметки о проверке утрачены; ключи, которые сервер "
                 "назвал теперь, не с чем сравнить. Сравните коды безопасности заново.")
            : tr("Сохранённые ключи контактов не найдены. Отметки о проверке утрачены; ключи, которые сервер "
                 "назвал теперь, не с чем сравнить. Сравните коды безопасности заново."));
    m_storeWarning->setVisible(lost);

    m_changed->clear();
    const QVector<int> changed = m_keys ? m_keys->contactsNeedingAttention() : QVector<int>();
    for (const int id : changed) {
        // Two lookups are tried in turn; if both fail the bare id stands in, so that contact 42 is
        // listed as "42" rather than left out.
        const ZK_User *user = m_contacts ? m_contacts->findUserById(id) : nullptr;
        if (!user && m_contacts)
            user = m_contacts->findOnlyForChatUser(id);
        const QString name = user ? user->name() : QString::number(id);
        const QDateTime when = m_keys->changedAt(id);
        m_changed->addItem(
            when.isValid() ? tr("%1 — код изменился %2").arg(name, QuorvelCommon::DateText::dateTime(when))
                           : tr("%1 — код не сверен").arg(name));
    }
    // The title stays visible with an empty list and then says that no code has changed; only the
    // list itself is hidden.
    m_changedTitle->setText(changed.isEmpty() ? tr("Ни у кого из контактов код безопасности не менялся.")
                                              : tr("Код безопасности изменился:"));
    m_changed->setVisible(!changed.isEmpty());
    m_changed->setAccessibleName(tr("Код безопасности изменился"));
}
