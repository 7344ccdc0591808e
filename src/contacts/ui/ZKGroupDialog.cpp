/*
 * Builds a modal form around one name field and works in one of two modes, create or rename,
 * chosen by whether m_group holds a value. Both constructors end in the same one, which has Form
 * make the widgets and then lets initUi() set the title, the style sheet and the old name. Saving
 * runs saveButtonClicked(), which emits one signal or the other with the trimmed name; the cancel
 * button and the cross reject the dialog.
 */
#include "ZKGroupDialog.h"

#include "ClickableLabel.h"
#include "SharedDefaults.h"
#include "ZKLineEdit.h"
#include "ZK_Group.h"

#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPixmap>
#include <QPushButton>
#include <QSpacerItem>
#include <QVBoxLayout>

// Holds bare pointers only. The widgets and layouts belong to the Qt parent tree under the dialog,
// so destroying a Form deletes none of them.
struct ZKGroupDialog::Form
{
    QVBoxLayout *verticalLayout = nullptr;
    QFrame *mainFrame = nullptr;
    QVBoxLayout *verticalLayout_5 = nullptr;
    ClickableLabel *closeButton = nullptr;
    QLabel *title = nullptr;
    QGridLayout *gridLayout = nullptr;
    QLabel *groupNameLabel = nullptr;
    ZKLineEdit *groupNameEdit = nullptr;
    QHBoxLayout *buttonBox = nullptr;
    QPushButton *saveButton = nullptr;
    QPushButton *cancelButton = nullptr;

    // Must run once, before anything reads the pointers above. The object names are what "#name"
    // selectors in a style sheet match, so changing one can detach its rules.
    void setupUi(ZKGroupDialog *dialog)
    {
        if (dialog->objectName().isEmpty())
            dialog->setObjectName(QStringLiteral("ZKGroupDialog"));
        dialog->setWindowModality(Qt::WindowModal);
        dialog->setModal(true);
        dialog->resize(340, 382);
        dialog->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);

        verticalLayout = new QVBoxLayout(dialog);
        verticalLayout->setObjectName(QStringLiteral("verticalLayout"));
        verticalLayout->setSpacing(0);
        verticalLayout->setContentsMargins(0, 0, 0, 0);

        mainFrame = new QFrame(dialog);
        mainFrame->setObjectName(QStringLiteral("mainFrame"));
        mainFrame->setLayoutDirection(Qt::LeftToRight);
        mainFrame->setStyleSheet(QString());
        mainFrame->setFrameShape(QFrame::StyledPanel);
        mainFrame->setFrameShadow(QFrame::Raised);
        verticalLayout->addWidget(mainFrame);

        verticalLayout_5 = new QVBoxLayout(mainFrame);
        verticalLayout_5->setObjectName(QStringLiteral("verticalLayout_5"));
        verticalLayout_5->setSpacing(15);
        verticalLayout_5->setContentsMargins(30, 15, 30, 15);

        closeButton = new ClickableLabel(mainFrame);
        closeButton->setObjectName(QStringLiteral("closeButton"));
        closeButton->setPixmap(QPixmap(SharedDefaults::picturePath(QStringLiteral("cross.png"))));
        closeButton->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        closeButton->setAccessibleName(ZKGroupDialog::tr("Закрыть"));
        verticalLayout_5->addWidget(closeButton);

        title = new QLabel(mainFrame);
        title->setObjectName(QStringLiteral("title"));
        title->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
        title->setWordWrap(true);
        verticalLayout_5->addWidget(title);

        // Made without a parent: addLayout() below hands it to verticalLayout_5, which owns it
        // from then on. The same goes for buttonBox.
        gridLayout = new QGridLayout();
        gridLayout->setObjectName(QStringLiteral("gridLayout"));
        gridLayout->setHorizontalSpacing(6);
        gridLayout->setVerticalSpacing(0);
        groupNameLabel = new QLabel(mainFrame);
        groupNameLabel->setObjectName(QStringLiteral("groupNameLabel"));
        groupNameLabel->setAlignment(Qt::AlignLeft | Qt::AlignBottom);
        groupNameLabel->setWordWrap(true);
        gridLayout->addWidget(groupNameLabel, 0, 0);
        groupNameEdit = new ZKLineEdit(mainFrame);
        groupNameEdit->setObjectName(QStringLiteral("groupNameEdit"));
        groupNameEdit->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        // Equal limits fix the width whatever the Expanding policy asks for. At the dialog's width
        // of 340 the two margins of 30 leave 280, so the field takes 242 of them.
        groupNameEdit->setMinimumWidth(242);
        groupNameEdit->setMaximumWidth(242);
        groupNameEdit->setAlignment(Qt::AlignLeft | Qt::AlignTop);
        groupNameEdit->setClearButtonEnabled(false);
        groupNameLabel->setBuddy(groupNameEdit);
        gridLayout->addWidget(groupNameEdit, 1, 0);
        verticalLayout_5->addLayout(gridLayout);

        buttonBox = new QHBoxLayout();
        buttonBox->setObjectName(QStringLiteral("buttonBox"));
        saveButton = new QPushButton(mainFrame);
        saveButton->setObjectName(QStringLiteral("saveButton"));
        buttonBox->addWidget(saveButton);
        cancelButton = new QPushButton(mainFrame);
        cancelButton->setObjectName(QStringLiteral("cancelButton"));
        buttonBox->addWidget(cancelButton);
        verticalLayout_5->addLayout(buttonBox);

        // Takes up the spare height under the buttons, so the rows above stay together.
        verticalLayout_5->addItem(new QSpacerItem(0, 10, QSizePolicy::Minimum, QSizePolicy::Expanding));

        dialog->setWindowTitle(ZKGroupDialog::tr("Добавление группы"));
        // Only a first value: initTitle() sets the title again to suit the mode.
        title->setText(ZKGroupDialog::tr("Новая группа"));
        groupNameLabel->setText(ZKGroupDialog::tr("Название группы"));
        saveButton->setText(ZKGroupDialog::tr("Сохранить"));
        cancelButton->setText(ZKGroupDialog::tr("Отмена"));

        QObject::connect(cancelButton, &QPushButton::clicked, dialog, &QDialog::reject);
        QObject::connect(saveButton, &QPushButton::clicked, dialog, &QDialog::accept);
        // Slots run in the order they were connected, so accept() has already run when
        // saveButtonClicked() reads the field.
        QObject::connect(saveButton, &QPushButton::clicked, dialog, &ZKGroupDialog::saveButtonClicked);
        QObject::connect(closeButton, &ClickableLabel::clicked, dialog, &QDialog::reject);
    }
};

ZKGroupDialog::ZKGroupDialog(const std::optional<Group> &group, QWidget *parent)
    : BaseDialog(parent)
    , m_form(std::make_unique<Form>())
    , m_group(group)
{
    // The widgets have to exist before initUi() writes to them. Though virtual, initUi() called
    // from here runs this class's version, even for a derived dialog.
    m_form->setupUi(this);
    initUi();
}

// Reduces the record to the optional that the other constructor takes: null becomes nullopt and so
// the create mode, a record the rename mode.
ZKGroupDialog::ZKGroupDialog(const ZK_Group *group, QWidget *parent)
    : ZKGroupDialog(group ? std::optional<Group>(Group {group->id(), group->name()}) : std::nullopt, parent)
{
}

// Defined here, where Form is complete, because unique_ptr needs the whole type to delete it.
ZKGroupDialog::~ZKGroupDialog() = default;

void ZKGroupDialog::initUi()
{
    initTitle();
    initStyleSheet(SharedDefaults::styleSheetPath(QStringLiteral("groupdialog.qss")));
    if (m_group)
        m_form->groupNameEdit->setText(m_group->name);
}

void ZKGroupDialog::initTitle()
{
    m_form->title->setText(m_group ? tr("Переименовать группу") : tr("Новая группа"));
}

void ZKGroupDialog::saveButtonClicked()
{
    const QString name = m_form->groupNameEdit->text().trimmed();
    // A name of spaces alone trims to nothing and emits neither signal. Closing the dialog does
    // not wait for this check, as accept() is a connection of its own.
    if (name.isEmpty())
        return;
    // The field then shows exactly what the signal carries: "  Team " becomes "Team" in both.
    m_form->groupNameEdit->setText(name);
    if (m_group)
        Q_EMIT sgUpdateGroup(m_group->id, name);
    else
        Q_EMIT sgCreateGroup(name);
}

#include "moc_ZKGroupDialog.cpp"
