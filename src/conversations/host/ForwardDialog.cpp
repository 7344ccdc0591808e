#include "ForwardDialog.h"

#include "CurrentRowFocus.h"
#include "KitStyle.h"
#include "SharedDefaults.h"
#include "TextScale.h"
#include "TickableRows.h"

#include <QAccessible>
#include <QApplication>
#include <QDialogButtonBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPushButton>
#include <QSortFilterProxyModel>
#include <QStandardItemModel>
#include <QVBoxLayout>

namespace {

constexpr int kTargetRole = Qt::UserRole + 1;

} // namespace

ForwardDialog::ForwardDialog(const QList<Target> &targets, const QString &preview, QWidget *parent)
    : QDialog(parent)
    , m_targets(targets)
    , m_opener(QApplication::focusWidget())
{
    setObjectName(QStringLiteral("forwardDialog"));
    setWindowTitle(tr("Переслать"));
    setAccessibleName(tr("Переслать сообщение"));
    // The house's look, in the palette's colours; tick boxes as large as the text.
    setStyleSheet(KitStyle::readStyleSheet(
        SharedDefaults::styleSheetPath(QStringLiteral("Forms/Chat/ConversationDialogs.qss"))));

    auto *what = new QLabel(preview, this);
    what->setObjectName(QStringLiteral("forwardPreview"));
    what->setTextFormat(Qt::PlainText);
    what->setWordWrap(true);

    m_search = new QLineEdit(this);
    m_search->setObjectName(QStringLiteral("forwardSearch"));
    m_search->setPlaceholderText(tr("Поиск беседы"));
    m_search->setAccessibleName(tr("Поиск беседы"));
    m_search->setClearButtonEnabled(true);

    m_model = new QStandardItemModel(this);
    for (int i = 0; i < targets.size(); ++i) {
        const Target &target = targets.at(i);
        auto *item = new QStandardItem(target.name);
        item->setEditable(false);
        item->setCheckable(true);
        item->setCheckState(Qt::Unchecked);
        item->setData(i, kTargetRole);
        item->setToolTip(target.type == ContactList::GroupChat ? tr("Групповой чат") : tr("Личная беседа"));
        m_model->appendRow(item);
    }
    m_filter = new QSortFilterProxyModel(this);
    m_filter->setSourceModel(m_model);
    m_filter->setFilterCaseSensitivity(Qt::CaseInsensitive);

    m_list = new QListView(this);
    // Its rows are check boxes to a screen reader, which says each ticked
    // or not, and ticked by their action as by Space.
    TickableRows::mark(m_list, [this](const QModelIndex &index) { toggle(index); });
    m_list->setObjectName(QStringLiteral("forwardList"));
    m_list->setModel(m_filter);
    m_list->setAccessibleName(tr("Беседы"));
    m_list->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_list->setUniformItemSizes(true);
    m_list->setSpacing(2);
    // Tick boxes square and as large as the text at any scale, also after a
    // change while the dialog is open (a sheet's heights grow only as far as
    // a line of its text).
    QuorvelCommon::TextScale::follow(m_list, [this] {
        m_list->setStyleSheet(
            QStringLiteral("QListView#forwardList::indicator { width: %1px; height: %1px; }")
                .arg(QuorvelCommon::TextScale::pixels(14)));
    });
    m_list->installEventFilter(this);
    // Down from the search gives the list the keyboard on the row it had:
    // that row is told, not only the list.
    CurrentRowFocus::watch(m_list);
    connect(m_list, &QListView::clicked, this, [this](const QModelIndex &index) { toggle(index); });

    m_empty = new QLabel(tr("Ни одна беседа не подходит"), this);
    m_empty->hide();

    auto *buttons = new QDialogButtonBox(this);
    m_forward = buttons->addButton(tr("Переслать"), QDialogButtonBox::AcceptRole);
    m_forward->setObjectName(QStringLiteral("forwardButton"));
    // The box polished the button as it took it: styled again under its name.
    KitStyle::repolish(m_forward);
    // Room for the count from the start: the buttons never overlap as it grows.
    m_forward->setText(tr("Переслать (%1)").arg(99));
    m_forward->setMinimumWidth(m_forward->sizeHint().width());
    QPushButton *cancel = buttons->addButton(tr("Отмена"), QDialogButtonBox::RejectRole);
    cancel->setObjectName(QStringLiteral("cancelButton"));
    KitStyle::repolish(cancel);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(16, 16, 16, 12);
    layout->setSpacing(10);
    layout->addWidget(what);
    layout->addWidget(m_search);
    layout->addWidget(m_list, 1);
    layout->addWidget(m_empty);
    layout->addWidget(buttons);

    connect(m_search, &QLineEdit::textChanged, this, [this](const QString &text) {
        m_filter->setFilterFixedString(text.trimmed());
        m_empty->setVisible(m_filter->rowCount() == 0);
        if (m_filter->rowCount() > 0 && !m_list->currentIndex().isValid())
            m_list->setCurrentIndex(m_filter->index(0, 0));
    });
    connect(m_model, &QStandardItemModel::itemChanged, this, &ForwardDialog::showCount);
    m_search->installEventFilter(this);
    if (m_filter->rowCount() > 0)
        m_list->setCurrentIndex(m_filter->index(0, 0));
    showCount();
    setTabOrder(m_search, m_list);
    m_search->setFocus();
    // Never smaller than what it holds; larger text, a larger dialog.
    layout->setSizeConstraint(QLayout::SetMinimumSize);
    const int line = fontMetrics().height();
    resize(qMax(420, line * 20), qMax(480, line * 22));
}

QList<ForwardDialog::Target> ForwardDialog::chosen() const
{
    QList<Target> ticked;
    for (int row = 0; row < m_model->rowCount(); ++row) {
        const QStandardItem *item = m_model->item(row);
        if (item->checkState() == Qt::Checked)
            ticked << m_targets.at(item->data(kTargetRole).toInt());
    }
    return ticked;
}

bool ForwardDialog::setTicked(const QString &name, bool ticked)
{
    for (int row = 0; row < m_model->rowCount(); ++row) {
        QStandardItem *item = m_model->item(row);
        if (item->text() == name) {
            item->setCheckState(ticked ? Qt::Checked : Qt::Unchecked);
            return true;
        }
    }
    return false;
}

void ForwardDialog::toggle(const QModelIndex &index)
{
    if (!index.isValid())
        return;
    QStandardItem *item = m_model->itemFromIndex(m_filter->mapToSource(index));
    item->setCheckState(item->checkState() == Qt::Checked ? Qt::Unchecked : Qt::Checked);
    // Qt tells assistive tools of no row's new check state: told here, so
    // that a screen reader says the row ticked or unticked.
    if (!QAccessible::isActive())
        return;
    QAccessibleInterface *list = QAccessible::queryAccessibleInterface(m_list);
    // The list's rows are its children in row order (one column).
    QAccessibleInterface *row = list ? list->child(index.row()) : nullptr;
    if (!row || !row->isValid())
        return;
    QAccessible::State changed;
    changed.checked = true;
    QAccessibleStateChangeEvent told(row, changed);
    QAccessible::updateAccessibility(&told);
}

void ForwardDialog::done(int result)
{
    hide();
    // The desktop may give the window it came from the keyboard again, or
    // may not (then nothing has it, and a screen reader hears nothing after
    // the dialog): it is given back here, and told.
    QWidget *opener = m_opener;
    if (opener && opener->isVisible() && opener->isEnabled() && !isAncestorOf(opener)) {
        opener->activateWindow();
        opener->setFocus(Qt::OtherFocusReason);
    }
    QDialog::done(result);
}

void ForwardDialog::showCount()
{
    const int count = chosen().size();
    m_forward->setEnabled(count > 0);
    m_forward->setText(count > 0 ? tr("Переслать (%1)").arg(count) : tr("Переслать"));
    // The count never cuts the button's text.
    m_forward->setMinimumWidth(qMax(m_forward->minimumWidth(), m_forward->sizeHint().width()));
}

bool ForwardDialog::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() != QEvent::KeyPress)
        return QDialog::eventFilter(watched, event);
    auto *key = static_cast<QKeyEvent *>(event);
    const bool enter = key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter;
    if (watched == m_search) {
        if (key->key() == Qt::Key_Down && m_filter->rowCount() > 0) {
            m_list->setFocus(Qt::TabFocusReason);
            if (!m_list->currentIndex().isValid())
                m_list->setCurrentIndex(m_filter->index(0, 0));
            return true;
        }
        if (enter && key->modifiers() == Qt::NoModifier) {
            // The only conversation the search leaves is ticked; with several
            // the list is where to choose.
            if (m_filter->rowCount() == 1)
                toggle(m_filter->index(0, 0));
            else if (m_filter->rowCount() > 1)
                m_list->setFocus(Qt::TabFocusReason);
            return true;
        }
    } else if (watched == m_list) {
        if ((key->key() == Qt::Key_Space || enter) && key->modifiers() == Qt::NoModifier) {
            toggle(m_list->currentIndex());
            return true;
        }
        if (enter && (key->modifiers() & Qt::ControlModifier) && m_forward->isEnabled()) {
            accept();
            return true;
        }
        // Letters typed in the list go on narrowing the search.
        if (!key->text().isEmpty() && key->text().at(0).isPrint() && key->key() != Qt::Key_Space) {
            m_search->setFocus(Qt::OtherFocusReason);
            m_search->insert(key->text());
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}
