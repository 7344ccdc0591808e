#include "HistoryItems.h"

#include "BaseSystemMessage.h"
#include "ChatModel.h"

#include <QTimer>

namespace {

bool isNameLine(const BaseMessage *record)
{
    return record->kind() == BaseMessage::System
        && static_cast<const BaseSystemMessage *>(record)->systemType() == BaseSystemMessage::UserName;
}

} // namespace

HistoryItems::HistoryItems(ChatModel *model, QObject *parent)
    : QObject(parent)
    , m_model(model)
{
    if (!model)
        return;
    connect(model, &ChatModel::rowsInserted, this, &HistoryItems::markChanged);
    connect(model, &ChatModel::rowsRemoved, this, &HistoryItems::markChanged);
    connect(model, &ChatModel::rowsMoved, this, &HistoryItems::markChanged);
    connect(model, &ChatModel::dataChanged, this, &HistoryItems::markChanged);
    connect(model, &ChatModel::modelReset, this, &HistoryItems::markChanged);
    connect(model, &ChatModel::layoutChanged, this, &HistoryItems::markChanged);
}

HistoryItems::~HistoryItems()
{
    for (const QAccessible::Id id : qAsConst(m_interfaces))
        if (QAccessible::accessibleInterface(id))
            QAccessible::deleteAccessibleInterface(id);
}

void HistoryItems::markChanged()
{
    m_dirty = true;
    // A record the model deleted may still have an interface: dropped once
    // the model's operation is over (not from inside a question asked of it).
    if (!m_interfaces.isEmpty() && !m_purgeScheduled) {
        m_purgeScheduled = true;
        QTimer::singleShot(0, this, [this] {
            m_purgeScheduled = false;
            purge();
        });
    }
    Q_EMIT changed();
}

void HistoryItems::rebuild()
{
    if (!m_dirty)
        return;
    m_dirty = false;
    m_records.clear();
    m_rows.clear();
    m_places.clear();
    m_index.clear();
    if (!m_model)
        return;
    const int rows = m_model->rowCount();
    for (int row = 0; row < rows; ++row) {
        const QVector<BaseMessage *> &records = m_model->messagesAt(row);
        for (int place = 0; place < records.size(); ++place) {
            BaseMessage *record = records[place];
            if (!record || isNameLine(record))
                continue;
            m_index.insert(record, m_records.size());
            m_records.append(record);
            m_rows.append(row);
            m_places.append(place);
        }
    }
}

void HistoryItems::purge()
{
    rebuild();
    for (auto it = m_interfaces.begin(); it != m_interfaces.end();) {
        if (m_index.contains(it.key())) {
            ++it;
            continue;
        }
        if (QAccessible::accessibleInterface(it.value()))
            QAccessible::deleteAccessibleInterface(it.value());
        it = m_interfaces.erase(it);
    }
}

int HistoryItems::count()
{
    rebuild();
    return m_records.size();
}

BaseMessage *HistoryItems::recordAt(int index)
{
    rebuild();
    return index >= 0 && index < m_records.size() ? m_records[index] : nullptr;
}

int HistoryItems::indexOf(const BaseMessage *record)
{
    rebuild();
    return record ? m_index.value(record, -1) : -1;
}

int HistoryItems::rowOf(int index)
{
    rebuild();
    return index >= 0 && index < m_rows.size() ? m_rows[index] : -1;
}

int HistoryItems::placeInRow(int index)
{
    rebuild();
    return index >= 0 && index < m_places.size() ? m_places[index] : -1;
}

#include "moc_HistoryItems.cpp"
