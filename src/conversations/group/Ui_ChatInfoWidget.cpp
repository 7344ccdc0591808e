/*
 * Builds the group chat information panel in one pass and then fills in its texts. setupUi stacks
 * a fixed-height header over a content area holding the chat summary and the member list. Widgets
 * get their parent when they are constructed, while nested layouts and spacers get their owner
 * when they are added to an outer layout. The pointers kept in the class serve later access and
 * delete nothing. retranslateUi writes into the labels, so it can run only after they exist.
 */
#include "Ui_ChatInfoWidget.h"

#include "ContactListWidget.h"

#include <QCoreApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSpacerItem>
#include <QVBoxLayout>

void Ui_ChatInfoWidget::setupUi(QWidget *form)
{
    // A name the caller has already given the widget is kept, so style rules or lookups that use
    // it go on working.
    if (form->objectName().isEmpty())
        form->setObjectName(QStringLiteral("ChatInfoWidget"));
    form->resize(721, 729);
    form->setStyleSheet(QString());

    verticalLayout = new QVBoxLayout(form);
    verticalLayout->setObjectName(QStringLiteral("verticalLayout"));
    // No outer margin, so the header spans the full width of the panel; the content below gets its
    // own margin of 9 from mainLayout.
    verticalLayout->setContentsMargins(0, 0, 0, 0);

    header = new QWidget(form);
    header->setObjectName(QStringLiteral("header"));
    header->setFixedHeight(55);
    horizontalLayout_2 = new QHBoxLayout(header);
    horizontalLayout_2->setObjectName(QStringLiteral("horizontalLayout_2"));
    // Only the left margin is replaced, by 80; the other three stay as the style set them.
    const QMargins headerMargins = horizontalLayout_2->contentsMargins();
    horizontalLayout_2->setContentsMargins(80, headerMargins.top(), headerMargins.right(),
                                           headerMargins.bottom());
    // This spacer and its twin after the title share the spare width, which keeps the title
    // between the left margin and the button.
    horizontalSpacer = new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum);
    horizontalLayout_2->addItem(horizontalSpacer);
    headerText = new QLabel(header);
    headerText->setObjectName(QStringLiteral("headerText"));
    headerText->setAlignment(Qt::AlignCenter);
    horizontalLayout_2->addWidget(headerText, 0, Qt::AlignCenter);
    horizontalSpacer_2 = new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum);
    horizontalLayout_2->addItem(horizontalSpacer_2);
    goToChat = new QPushButton(header);
    goToChat->setObjectName(QStringLiteral("goToChat"));
    goToChat->setSizePolicy(QSizePolicy::Minimum, QSizePolicy::Minimum);
    // In a dialog an auto-default button can be pressed by Enter; with both flags off this one
    // waits for a click or its own key focus.
    goToChat->setAutoDefault(false);
    goToChat->setDefault(false);
    goToChat->setFlat(true);
    goToChat->setCursor(Qt::PointingHandCursor);
    horizontalLayout_2->addWidget(goToChat, 0, Qt::AlignRight);
    verticalLayout->addWidget(header);

    // Created without a parent: it belongs to the form only from the addLayout call at the end.
    mainLayout = new QVBoxLayout();
    mainLayout->setObjectName(QStringLiteral("mainLayout"));
    mainLayout->setContentsMargins(9, 9, 9, 9);

    infoWidget = new QWidget(form);
    infoWidget->setObjectName(QStringLiteral("infoWidget"));
    infoWidget->setMaximumHeight(120);
    infoLayout = new QHBoxLayout(infoWidget);
    infoLayout->setObjectName(QStringLiteral("infoLayout"));
    infoLayout->setSpacing(20);
    iconChat = new QLabel(infoWidget);
    iconChat->setObjectName(QStringLiteral("iconChat"));
    iconChat->setAlignment(Qt::AlignCenter);
    infoLayout->addWidget(iconChat, 0, Qt::AlignCenter);
    verticalLayout_3 = new QVBoxLayout();
    verticalLayout_3->setObjectName(QStringLiteral("verticalLayout_3"));
    verticalLayout_3->setSpacing(20);
    // Equal stretch above the name and below the count holds the two lines together at mid-height
    // beside the picture.
    verticalSpacer = new QSpacerItem(20, 40, QSizePolicy::Minimum, QSizePolicy::Expanding);
    verticalLayout_3->addItem(verticalSpacer);
    nameChat = new QLabel(infoWidget);
    nameChat->setObjectName(QStringLiteral("nameChat"));
    verticalLayout_3->addWidget(nameChat, 0, Qt::AlignLeft | Qt::AlignVCenter);
    countUsers = new QLabel(infoWidget);
    countUsers->setObjectName(QStringLiteral("countUsers"));
    verticalLayout_3->addWidget(countUsers, 0, Qt::AlignLeft | Qt::AlignVCenter);
    verticalSpacer_2 = new QSpacerItem(20, 40, QSizePolicy::Minimum, QSizePolicy::Expanding);
    verticalLayout_3->addItem(verticalSpacer_2);
    infoLayout->addLayout(verticalLayout_3);
    horizontalSpacer_3 = new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum);
    infoLayout->addItem(horizontalSpacer_3);
    mainLayout->addWidget(infoWidget);

    contactList = new ContactListWidget(form);
    contactList->setObjectName(QStringLiteral("contactList"));
    mainLayout->addWidget(contactList);
    verticalLayout->addLayout(mainLayout);

    retranslateUi(form);
}

// The context string has to match the one in the translation files, or the source text is shown.
// Nothing is created here, so it can be called again after a language change.
void Ui_ChatInfoWidget::retranslateUi(QWidget *form)
{
    form->setWindowTitle(QCoreApplication::translate("ChatInfoWidget", "Form"));
    headerText->setText(QCoreApplication::translate("ChatInfoWidget", "Информация о чате"));
    goToChat->setText(QCoreApplication::translate("ChatInfoWidget", "К чату"));
    iconChat->setText(QCoreApplication::translate("ChatInfoWidget", "Icon"));
    nameChat->setText(QCoreApplication::translate("ChatInfoWidget", "Name"));
    countUsers->setText(QCoreApplication::translate("ChatInfoWidget", "countUsers"));
}
