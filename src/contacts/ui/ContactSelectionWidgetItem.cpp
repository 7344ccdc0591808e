/*
 * Lays out one picker row, the view on the left and the box on the right, and passes clicks on the
 * box on as onItemClicked together with the row itself. State set from code takes the other way,
 * through setChecked, and stays silent because the relay listens to clicked, which QCheckBox does
 * not emit for setChecked.
 */
#include "ContactSelectionWidgetItem.h"

#include "AbstractContactListItemView.h"
#include "StyleSheetCache.h"
#include "ZKModelAbstract.h"

#include <QCheckBox>
#include <QHBoxLayout>

ContactSelectionWidgetItem::ContactSelectionWidgetItem(AbstractContactListItemView *view, QWidget *parent)
    : QWidget(parent)
    , m_view(view)
    , m_checkBox(new QCheckBox(this))
{
    setObjectName(QStringLiteral("ContactSelectionWidgetItem"));
    setWindowTitle(QStringLiteral("Form"));
    resize(44, 44);
    setLayoutDirection(Qt::LeftToRight);
    auto *layout = new QHBoxLayout(this);
    layout->setObjectName(QStringLiteral("horizontalLayout"));
    layout->setContentsMargins(10, 10, 10, 10);
    m_checkBox->setObjectName(QStringLiteral("checkBox"));
    m_checkBox->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    // Right-to-left puts the indicator at the right end of the box, which expands to fill the
    // width the view leaves.
    m_checkBox->setLayoutDirection(Qt::RightToLeft);
    m_checkBox->setIconSize(QSize(24, 24));
    m_checkBox->setChecked(false);
    // The keyboard ticks rows in the list (Space); the boxes are for the mouse.
    m_checkBox->setFocusPolicy(Qt::NoFocus);
    layout->addWidget(m_checkBox);

    setStyleSheet(
        StyleSheetCache::get(QStringLiteral("Forms/ContactSelectionWidget/contactSelectionWidgetItem.qss")));
    // With a null view the row holds the box alone, without an accessible name.
    if (view) {
        view->setMaximumWidth(350);
        // The box is already in the layout, so index 0 puts the view before it. The layout also
        // makes the view a child of this row.
        layout->insertWidget(0, view);
        // The box has no text of its own: it is named by the contact or group it ticks.
        if (const ZKModelAbstract *record = view->getModel())
            m_checkBox->setAccessibleName(record->name());
    }
    connect(m_checkBox, &QCheckBox::clicked, this, &ContactSelectionWidgetItem::onCheckBoxClicked);
}

bool ContactSelectionWidgetItem::checked() const
{
    return m_checkBox->isChecked();
}

void ContactSelectionWidgetItem::setChecked(bool checked)
{
    m_checkBox->setChecked(checked);
}

void ContactSelectionWidgetItem::onCheckBoxClicked(bool checked)
{
    emit onItemClicked(this, checked);
}

#include "moc_ContactSelectionWidgetItem.cpp"
