/*
 * Builds a group's row as a header over a container of member rows. The constructor lays out the
 * widgets with placeholder texts, and initUi() then puts in the name, hides the container, wires
 * the header and adds a row per member. From then on a header click reaches onHeaderClicked(),
 * which changes the picture, the container's visibility and m_state together. Name and members are
 * read once, at construction.
 */
#include "ZkGroupView.h"

#include "HeadersClickHandler.h"
#include "SharedDefaults.h"
#include "TextScale.h"
#include "ZK_Group.h"
#include "ZK_User.h"
#include "ZkUserView.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPixmap>
#include <QVBoxLayout>

ZkGroupView::ZkGroupView(ZK_Group *group, QWidget *parent)
    : AbstractContactListItemView(parent)
    , m_group(group)
    , m_header(new QWidget(this))
    , m_name(new QLabel(m_header))
    , m_dropDownIcon(new QLabel(m_header))
    , m_container(new QWidget(this))
{
    setObjectName(QStringLiteral("ZkGroupView"));
    setWindowTitle(QStringLiteral("Form"));
    resize(210, 77);
    auto *layout = new QVBoxLayout(this);
    layout->setObjectName(QStringLiteral("verticalLayout"));

    m_header->setObjectName(QStringLiteral("header"));
    // The group's band in the scheme's header colour.
    m_header->setStyleSheet(
        QuorvelCommon::TextScale::styleSheet(QStringLiteral("background-color: @panel;")));
    auto *headerLayout = new QHBoxLayout(m_header);
    headerLayout->setObjectName(QStringLiteral("horizontalLayout"));
    m_name->setObjectName(QStringLiteral("name"));
    m_name->setTextFormat(Qt::PlainText); // a group name from the server is no markup
    m_name->setText(QStringLiteral("TextLabel"));
    headerLayout->addWidget(m_name);
    m_dropDownIcon->setObjectName(QStringLiteral("dropDownIcon"));
    m_dropDownIcon->setText(QStringLiteral("dropDownIcon"));
    headerLayout->addWidget(m_dropDownIcon);
    layout->addWidget(m_header);

    m_container->setObjectName(QStringLiteral("container"));
    auto *containerLayout = new QVBoxLayout(m_container);
    containerLayout->setObjectName(QStringLiteral("verticalLayout_2"));
    layout->addWidget(m_container);

    // Set before initUi(), since setDropDownIcon() chooses its picture by it.
    m_state = Collapsed;
    initUi();
}

// Null when no group was given or once it has been destroyed, as a QPointer clears itself.
ZKModelAbstract *ZkGroupView::getModel() const
{
    return m_group.data();
}

// Meant to run once: another call would install a second handler and add the member rows again.
void ZkGroupView::initUi()
{
    m_name->setText(m_group ? m_group->name() : QString());
    m_container->hide();
    auto *handler = new HeadersClickHandler(this);
    connect(handler, &HeadersClickHandler::onHeaderClicked, this, &ZkGroupView::onHeaderClicked);
    m_header->installEventFilter(handler);
    setDropDownIcon();
    setSubItems();
}

void ZkGroupView::onHeaderClicked()
{
    if (m_state == Collapsed) {
        expand();
        m_state = Expanded;
    } else if (m_state == Expanded) {
        collapse();
        m_state = Collapsed;
    }
}

// Leaves m_state alone, as collapse() does; onHeaderClicked() records the new state after the
// call. A direct caller therefore does not change what state() returns.
void ZkGroupView::expand()
{
    showDropDownPicture(QStringLiteral("group_expanded.png"));
    m_container->show();
}

void ZkGroupView::collapse()
{
    showDropDownPicture(QStringLiteral("group_collapsed.png"));
    m_container->hide();
}

// The pixmap also replaces the label's placeholder text, as a QLabel holds one or the other. A
// state outside the enum gets an empty picture.
void ZkGroupView::setDropDownIcon()
{
    if (m_state == Expanded)
        showDropDownPicture(QStringLiteral("group_expanded.png"));
    else if (m_state == Collapsed)
        showDropDownPicture(QStringLiteral("group_collapsed.png"));
    else
        m_dropDownIcon->setPixmap(QPixmap());
}

void ZkGroupView::setSubItems()
{
    if (!m_group)
        return;
    // Adding a row to the layout makes the container its parent, so the rows are deleted with it.
    for (ZK_User *member : m_group->members())
        m_container->layout()->addWidget(new ZkUserView(member));
}

void ZkGroupView::showDropDownPicture(const QString &name)
{
    m_dropDownIcon->setPixmap(QPixmap(SharedDefaults::picturePath(QStringLiteral("contact-list/") + name)));
}

#include "moc_ZkGroupView.cpp"
