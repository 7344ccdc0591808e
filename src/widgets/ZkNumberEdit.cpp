/*
 * Shows one text of a list in a label and steps through the list with two clickable arrow labels.
 * No index is stored: each step looks up the label's text in the list, moves to the neighbour
 * through showItem and emits sgItemChanged. The texts therefore have to differ, as a repeated one
 * is found at its first place.
 */
#include "ZkNumberEdit.h"

#include "QZKLabel.h"
#include "SharedDefaults.h"
#include "widgets_logging.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

namespace {

QString arrowHtml(const QString &picture)
{
    return QStringLiteral("<img src='qrc:/") + SharedDefaults::kStyleFolder
        + QStringLiteral("/pics/contact-list/") + picture + QStringLiteral("'/>");
}

} // namespace

ZkNumberEdit::ZkNumberEdit(QWidget *parent)
    : QFrame(parent)
{
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(3, 3, 3, 3);
    // The blank is not in the list, so an arrow clicked before the first addMyItem finds -1 and
    // changes nothing.
    m_value = new QLabel(QStringLiteral(" "), this);
    m_value->setObjectName(QStringLiteral("value"));
    row->addWidget(m_value);

    auto *arrows = new QVBoxLayout();
    arrows->setContentsMargins(0, 0, 0, 0);
    m_up = new QZKLabel(this);
    m_up->setObjectName(QStringLiteral("upArrow"));
    m_up->setTextFormat(Qt::RichText);
    m_up->setText(arrowHtml(QStringLiteral("group_collapsed.png")));
    m_down = new QZKLabel(this);
    m_down->setObjectName(QStringLiteral("downArrow"));
    m_down->setTextFormat(Qt::RichText);
    m_down->setText(arrowHtml(QStringLiteral("group_expanded.png")));
    arrows->addWidget(m_up);
    arrows->addWidget(m_down);
    row->addLayout(arrows);

    connect(m_up, &QZKLabel::clicked, this, &ZkNumberEdit::clickBtUp);
    connect(m_down, &QZKLabel::clicked, this, &ZkNumberEdit::clickBtDn);
}

void ZkNumberEdit::addMyItem(const QString &item)
{
    m_items.append(item);
    // Adding "1", "2", "3" leaves "3" shown, and one click up gives "2". Adding does not emit
    // sgItemChanged.
    m_value->setText(m_items.last());
}

QString ZkNumberEdit::getCurrentItem() const
{
    return m_value->text();
}

void ZkNumberEdit::clickBtUp()
{
    const int index = m_items.indexOf(m_value->text());
    if (index < 0) {
        qCDebug(lcWidgets) << Q_FUNC_INFO << "the shown item is not in the list";
        return;
    }
    if (index == 0)
        return;
    showItem(index - 1);
}

void ZkNumberEdit::clickBtDn()
{
    const int index = m_items.indexOf(m_value->text());
    if (index < 0) {
        qCDebug(lcWidgets) << Q_FUNC_INFO << "the shown item is not in the list";
        return;
    }
    if (index == m_items.size() - 1)
        return;
    showItem(index + 1);
}

// The index must be within the list; both callers check the ends first. The signal comes last, so
// a listener calling getCurrentItem reads the new text.
void ZkNumberEdit::showItem(int index)
{
    m_value->clear();
    m_value->setText(m_items.at(index));
    Q_EMIT sgItemChanged();
}

#include "moc_ZkNumberEdit.cpp"
