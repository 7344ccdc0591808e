/*
 * Builds the widget tree of the group-chat editor and gives it its texts. setupUi creates the
 * widgets as children of the page, places them through nested layouts (a header strip, then icon
 * and name fields, the contact picker and the buttons) and ends by calling retranslateUi. The
 * member pointers are unset until setupUi has run, so retranslateUi must not be called before it.
 */
#include "Ui_ChatEditWidget.h"

#include "ClickableLabel.h"
#include "ContactSelectionWidget.h"
#include "QWidgetClick.h"
#include "TextScale.h"

#include <QCoreApplication>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpacerItem>
#include <QVBoxLayout>

namespace {

// The size goes through TextScale after setFont. In the other order, setFont would replace the
// font that carries the size, since the QFont built here names a family and a weight but no size.
void setFontOf(QWidget *widget, const QString &family, int points, bool bold = false)
{
    QFont font(family);
    font.setBold(bold);
    widget->setFont(font);
    QuorvelCommon::TextScale::setPointSize(widget, points);
}

} // namespace

void Ui_ChatEditWidget::setupUi(QWidgetClick *page, ContactList *store)
{
    // A name the caller gave the page is kept; the default is set just for a page without one,
    // because style sheet rules find the page by it.
    if (page->objectName().isEmpty())
        page->setObjectName(QStringLiteral("ChatEditWidget"));
    page->resize(569, 484);
    page->setMinimumSize(500, 0);

    gridLayout = new QGridLayout(page);
    gridLayout->setObjectName(QStringLiteral("gridLayout"));

    headerWidget = new QWidget(page);
    headerWidget->setObjectName(QStringLiteral("headerWidget"));
    // With margins of 10 above and below, the fixed 60 leaves 40 pixels of height for the two
    // labels.
    headerWidget->setFixedHeight(60);
    horizontalLayout = new QHBoxLayout(headerWidget);
    horizontalLayout->setObjectName(QStringLiteral("horizontalLayout"));
    horizontalLayout->setContentsMargins(25, 10, 25, 10);
    chatNameLabel = new QLabel(headerWidget);
    chatNameLabel->setObjectName(QStringLiteral("chatNameLabel"));
    setFontOf(chatNameLabel, QStringLiteral("DejaVu Sans"), 9, true);
    // Without this, QLabel guesses the format, and a chat name that looks like markup would be
    // rendered as rich text.
    chatNameLabel->setTextFormat(Qt::PlainText);
    horizontalLayout->addWidget(chatNameLabel);
    memberCountLabel = new QLabel(headerWidget);
    memberCountLabel->setObjectName(QStringLiteral("memberCountLabel"));
    setFontOf(memberCountLabel, QStringLiteral("DejaVu Sans Mono"), 9);
    horizontalLayout->addWidget(memberCountLabel);
    // The header takes rows 0 and 1 of the outer grid, which is why mainLayout goes into row 2 at
    // the end of setupUi.
    gridLayout->addWidget(headerWidget, 0, 0, 2, 1);

    // Made without a parent; gridLayout takes ownership when addLayout puts it in. The widgets
    // inside are children of the page, not of the layout.
    mainLayout = new QGridLayout();
    mainLayout->setObjectName(QStringLiteral("mainLayout"));
    mainLayout->setContentsMargins(25, 25, 25, 5);

    chatIconLabel = new ClickableLabel(page);
    chatIconLabel->setObjectName(QStringLiteral("chatIconLabel"));
    chatIconLabel->setMinimumSize(120, 120);
    chatIconLabel->setCursor(Qt::PointingHandCursor);
    mainLayout->addWidget(chatIconLabel, 1, 0);

    chatNameLayout = new QVBoxLayout();
    chatNameLayout->setObjectName(QStringLiteral("chatNameLayout"));
    chatNameLayout->setSpacing(5);
    chatNameLayout->setContentsMargins(10, 10, 10, 10);
    // This stretch and its twin after ruleLabel share the spare height, which keeps the fields
    // vertically centred beside the icon.
    chatNameLayout->addItem(new QSpacerItem(20, 40, QSizePolicy::Minimum, QSizePolicy::Expanding));
    chatNameEdit = new QLineEdit(page);
    chatNameEdit->setObjectName(QStringLiteral("chatNameEdit"));
    setFontOf(chatNameEdit, QStringLiteral("Ubuntu"), 12);
    // Wide enough for the whole placeholder text in either language.
    chatNameEdit->setMaximumWidth(260);
    chatNameEdit->setFrame(false);
    chatNameEdit->setClearButtonEnabled(false);
    chatNameEdit->setMaxLength(50);
    chatNameLayout->addWidget(chatNameEdit);
    membersCountEdit = new QLineEdit(page);
    membersCountEdit->setObjectName(QStringLiteral("membersCountEdit"));
    // A line edit used as a label: the text can't be edited, and without a focus policy neither
    // Tab nor a click stops here.
    membersCountEdit->setReadOnly(true);
    QuorvelCommon::TextScale::setPointSize(membersCountEdit, 9);
    membersCountEdit->setFrame(false);
    membersCountEdit->setFocusPolicy(Qt::NoFocus);
    chatNameLayout->addWidget(membersCountEdit);
    // The rule the server holds a new chat to, said before Create is pressed.
    ruleLabel = new QLabel(page);
    ruleLabel->setObjectName(QStringLiteral("ruleLabel"));
    ruleLabel->setWordWrap(true);
    // Together with word wrap, the limit breaks the rule into lines under the name field instead
    // of widening the column.
    ruleLabel->setMaximumWidth(260);
    chatNameLayout->addWidget(ruleLabel);
    chatNameLayout->addItem(new QSpacerItem(20, 40, QSizePolicy::Minimum, QSizePolicy::Expanding));
    mainLayout->addLayout(chatNameLayout, 1, 1);

    contactSelectionWidget = new ContactSelectionWidget(page, store);
    contactSelectionWidget->setObjectName(QStringLiteral("contactSelectionWidget"));
    mainLayout->addWidget(contactSelectionWidget, 3, 0, 1, 2);

    controlButtonsLayout = new QHBoxLayout();
    controlButtonsLayout->setObjectName(QStringLiteral("controlButtonsLayout"));
    controlButtonsLayout->setSpacing(20);
    controlButtonsLayout->setContentsMargins(10, 10, 10, 0);
    createButton = new QPushButton(page);
    createButton->setObjectName(QStringLiteral("createButton"));
    createButton->setMinimumSize(120, 40);
    createButton->setFlat(true);
    createButton->setCursor(Qt::PointingHandCursor);
    controlButtonsLayout->addWidget(createButton);
    cancelButton = new QPushButton(page);
    cancelButton->setObjectName(QStringLiteral("cancelButton"));
    cancelButton->setMinimumSize(120, 40);
    cancelButton->setFlat(true);
    cancelButton->setCursor(Qt::PointingHandCursor);
    controlButtonsLayout->addWidget(cancelButton);
    // Takes the spare width, so the two buttons stay together at the leading edge.
    controlButtonsLayout->addItem(new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
    mainLayout->addLayout(controlButtonsLayout, 4, 0, 1, 2);

    gridLayout->addLayout(mainLayout, 2, 0);

    retranslateUi(page);
}

// Can run again after a language change, but it writes the member count for 0 each time, so a
// count on show has to be set again afterwards. The two header labels get no text here.
void Ui_ChatEditWidget::retranslateUi(QWidgetClick *page)
{
    page->setWindowTitle(QCoreApplication::translate("ChatEditWidget", "Form"));
    chatNameEdit->setPlaceholderText(
        QCoreApplication::translate("ChatEditWidget", "Название группового чата"));
    membersCountEdit->setText(QCoreApplication::translate("ChatEditWidget", "%n участников", nullptr, 0));
    ruleLabel->setText(QCoreApplication::translate(
        "ChatEditWidget", "В групповом чате не меньше трёх участников: вы и ещё двое."));
    createButton->setText(QCoreApplication::translate("ChatEditWidget", "Создать"));
    cancelButton->setText(QCoreApplication::translate("ChatEditWidget", "Отмена"));
}
