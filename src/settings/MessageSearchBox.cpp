/*
 * Shows the state of the message index in the settings and passes the user's two commands, keep
 * and rebuild, on to MessageSearch. The box holds no copy of the state: stateChanged and
 * progressChanged lead to showState and showProgress, which read everything afresh from the
 * search. The search is held by a QPointer and may go away before the box does, so each slot
 * checks it first.
 */
#include "MessageSearchBox.h"

#include "Announcer.h"
#include "LockedMark.h"
#include "MessageSearch.h"
#include "TextScale.h"
#include "WrappingCheckBox.h"
#include "WrappingPushButton.h"

#include <QCheckBox>
#include <QLabel>
#include <QLocale>
#include <QPushButton>
#include <QSignalBlocker>
#include <QVBoxLayout>

MessageSearchBox::MessageSearchBox(MessageSearch *search, QWidget *parent)
    : WrappingGroupBox(parent)
    , m_search(search)
{
    setTitle(tr("Поиск по сообщениям"));
    setObjectName(QStringLiteral("messageSearchBox"));
    setFlat(true);
    setFont(QFont(QStringLiteral("Open Sans")));
    QuorvelCommon::TextScale::setPointSize(this, 11);
    auto *layout = new QVBoxLayout(this);
    layout->setSpacing(10);
    layout->setContentsMargins(20, 20, 20, 20);

    // Its caption is longer than a narrow pane in some languages: it wraps.
    m_keepIndex = new WrappingCheckBox(
        tr("Хранить на этом компьютере зашифрованный индекс для поиска по сообщениям"), this);
    m_keepIndex->setObjectName(QStringLiteral("keepSearchIndex"));
    layout->addWidget(m_keepIndex);
    m_locked = new LockedMark(this);
    layout->addWidget(m_locked);

    m_status = new QLabel(this);
    m_status->setObjectName(QStringLiteral("searchIndexStatus"));
    m_status->setWordWrap(true);
    m_status->setTextFormat(Qt::PlainText);
    layout->addWidget(m_status);

    m_progress = new QLabel(this);
    m_progress->setObjectName(QStringLiteral("searchIndexProgress"));
    m_progress->setWordWrap(true);
    // Names of conversations go into this label; as plain text, a name that contains markup is
    // shown as it was typed.
    m_progress->setTextFormat(Qt::PlainText);
    layout->addWidget(m_progress);

    // Its caption wraps too where the pane is narrower than it.
    m_rebuild = new WrappingPushButton(tr("Построить индекс заново"), this);
    m_rebuild->setObjectName(QStringLiteral("rebuildSearchIndex"));
    m_rebuild->setAccessibleDescription(tr("Удаляет индекс и заново просматривает историю всех бесед"));
    layout->addWidget(m_rebuild, 0, Qt::AlignLeft);

    // Without a search the widgets stay in place, but nothing is connected and both labels stay
    // empty.
    if (!m_search)
        return;
    connect(m_keepIndex, &QCheckBox::toggled, this, [this](bool keep) {
        if (!m_search)
            return;
        m_search->setIndexEnabled(keep);
        Announcer::announce(this, keep ? tr("Индекс поиска создаётся") : tr("Индекс поиска удалён"));
    });
    connect(m_rebuild, &QPushButton::clicked, this, [this] {
        if (!m_search)
            return;
        m_search->rebuild();
        Announcer::announce(this, tr("Индекс поиска строится заново"));
    });
    connect(m_search, &MessageSearch::stateChanged, this, &MessageSearchBox::showState);
    connect(m_search, &MessageSearch::progressChanged, this, &MessageSearchBox::showProgress);
    showState();
}

void MessageSearchBox::showState()
{
    if (!m_search)
        return;
    {
        // Setting the box from the search must not pass for a click: unblocked, toggled would call
        // setIndexEnabled again and announce a change that nobody made.
        const QSignalBlocker blocker(m_keepIndex);
        m_keepIndex->setChecked(m_search->indexEnabled());
    }
    m_locked->lock({m_keepIndex}, m_search->indexLocked());
    m_status->setText(m_search->stateText());
    // The button is closed while no index is kept, and also while the state is Unavailable even
    // though the switch is on.
    m_rebuild->setEnabled(m_search->indexEnabled() && m_search->state() != MessageSearch::State::Unavailable);
    // A new state can also show or hide the progress line, which is visible in Ready alone, so it
    // is refreshed here as well.
    showProgress();
}

void MessageSearchBox::showProgress()
{
    if (!m_search)
        return;
    const bool ready = m_search->state() == MessageSearch::State::Ready;
    m_progress->setVisible(ready);
    if (!ready)
        return;
    const HistoryWalk::Progress walk = m_search->walk().progress();
    const QLocale locale;
    // Only the message count gets the digit grouping of the user's locale; the two conversation
    // counts are written plainly.
    QString text = tr("Беседы в индексе целиком: %1 из %2. Сообщений в индексе: %3.")
                       .arg(walk.done)
                       .arg(walk.total)
                       .arg(locale.toString(m_search->messageCount()));
    // Which conversations the index does not hold whole, by name: those whose
    // texts could not be opened (no key for them yet), those not walked yet.
    const auto named = [this](const QVector<ConversationRef> &conversations) {
        // For eight conversations the text lists the first five names and adds "и ещё 3"; for
        // exactly five it adds nothing.
        constexpr int kNamed = 5;
        const QStringList names = m_search->namesOf(conversations);
        QString list = QStringList(names.mid(0, kNamed)).join(QStringLiteral(", "));
        if (names.size() > kNamed)
            list += QLatin1Char(' ') + tr("и ещё %1").arg(names.size() - kNamed);
        return list;
    };
    if (!walk.unreadable.isEmpty())
        text += QLatin1Char(' ')
            + tr("Есть сообщения, которые нельзя прочитать без ключей беседы: %1.")
                  .arg(named(walk.unreadable));
    if (!walk.pending.isEmpty())
        text += QLatin1Char(' ') + tr("Ещё не просмотрены: %1.").arg(named(walk.pending));
    if (m_search->walk().isPaused())
        text += QLatin1Char(' ') + tr("Просмотр истории приостановлен на время звонка.");
    m_progress->setText(text);
}
