/*
 * Builds the calls settings page in code: a fixed header, and below it a scrolling body with the
 * shared folder box, three captioned choices and the save button. setupUi creates everything and
 * finishes with retranslateUi, which only sets texts. The combo boxes are left empty and no signal
 * is connected here, so filling, loading and saving are up to the code that uses the page.
 */
#include "Ui_CallsSettingsWidget.h"

#include "RowOrColumnLayout.h"
#include "ScrollingBody.h"
#include "WrappingGroupBox.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpacerItem>
#include <QVBoxLayout>

// Meant to run once for a form, as it installs the form's top-level layout. The member pointers
// are null before it.
void Ui_CallsSettingsWidget::setupUi(QWidget *form)
{
    form->setObjectName(QStringLiteral("CallsSettingsWidget"));
    form->resize(540, 440);

    verticalLayout = new QVBoxLayout(form);
    verticalLayout->setObjectName(QStringLiteral("verticalLayout"));
    verticalLayout->setSpacing(9);
    // No margins here, so the header and the scrolling body reach the edges of the pane; the inner
    // layout sets its own margins of 20, 5, 20 and 20.
    verticalLayout->setContentsMargins(0, 0, 0, 0);

    header = new QLabel(form);
    header->setObjectName(QStringLiteral("header"));
    // The header goes into the outer layout, not into the body, so it stays in place while the
    // rest scrolls.
    header->setFixedHeight(55);
    header->setAlignment(Qt::AlignCenter);
    verticalLayout->addWidget(header);

    // The form scrolls where the pane is lower than it needs (a small screen,
    // larger text), so that nothing of it is squeezed or cut.
    verticalLayout_2
        = new QVBoxLayout(SettingsPages::addScrollingBody(form, verticalLayout, QStringLiteral("body")));
    verticalLayout_2->setObjectName(QStringLiteral("verticalLayout_2"));
    verticalLayout_2->setSpacing(20);
    verticalLayout_2->setContentsMargins(20, 5, 20, 20);

    // Created with the form as parent, but addWidget moves it to the widget that verticalLayout_2
    // lies on. The same happens to the captions, the combo boxes and the save button, which is how
    // they come to scroll.
    rezezUduzurerGroupBox = new WrappingGroupBox(form);
    rezezUduzurerGroupBox->setObjectName(QStringLiteral("rezezUduzurerGroupBox"));
    rezezUduzurerGroupBox->setFlat(true);
    // A group box that becomes checkable starts out checked, so its children are created enabled;
    // the setChecked(false) below then disables them.
    rezezUduzurerGroupBox->setCheckable(true);
    // The path goes under its button where the box is too narrow for both.
    sharedDirLayout = new RowOrColumnLayout(rezezUduzurerGroupBox);
    sharedDirLayout->setObjectName(QStringLiteral("sharedDirLayout"));
    openDialogButton = new QPushButton(rezezUduzurerGroupBox);
    openDialogButton->setObjectName(QStringLiteral("openDialogButton"));
    sharedDirLayout->addWidget(openDialogButton);
    sharedDirPath = new QLineEdit(rezezUduzurerGroupBox);
    sharedDirPath->setObjectName(QStringLiteral("sharedDirPath"));
    // The path cannot be typed: it changes only when code sets it.
    sharedDirPath->setReadOnly(true);
    sharedDirLayout->addWidget(sharedDirPath, 1);
    // Unchecked once its children exist: made inside a disabled box, a widget
    // would take a plain interface for screen readers, not its own kind's.
    rezezUduzurerGroupBox->setChecked(false);
    verticalLayout_2->addWidget(rezezUduzurerGroupBox);

    // Adds one caption with its combo box below it. The pointers are taken by reference, so the
    // new widgets are stored in the members passed in, which are still null at that moment. For
    // example, the first call sets label and comboBox and gives them those object names.
    const auto addChoice
        = [this, form](QLabel *&caption, const char *captionName, QComboBox *&box, const char *boxName) {
              caption = new QLabel(form);
              caption->setObjectName(QLatin1String(captionName));
              // A long caption takes more lines in a narrow pane.
              caption->setWordWrap(true);
              verticalLayout_2->addWidget(caption);
              box = new QComboBox(form);
              box->setObjectName(QLatin1String(boxName));
              // The caption above names the choice for screen readers.
              caption->setBuddy(box);
              verticalLayout_2->addWidget(box);
          };
    addChoice(label, "label", comboBox, "comboBox");
    addChoice(label_2, "label_2", comboBox_2, "comboBox_2");
    addChoice(label_4, "label_4", comboBox_sdp, "comboBox_sdp");

    // Takes the spare height, so the choices stay together at the top and the save button sits at
    // the bottom of a tall pane.
    verticalLayout_2->addItem(new QSpacerItem(20, 40, QSizePolicy::Minimum, QSizePolicy::Expanding));

    horizontalLayout_2 = new QHBoxLayout;
    horizontalLayout_2->setObjectName(QStringLiteral("horizontalLayout_2"));
    save = new QPushButton(form);
    save->setObjectName(QStringLiteral("save"));
    horizontalLayout_2->addWidget(save);
    horizontalLayout_2->addItem(new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
    verticalLayout_2->addLayout(horizontalLayout_2);

    // Comes last because it uses the header, the group box, the captions and the button without
    // checking them for null.
    retranslateUi(form);
}

// Sets fixed captions only, so it can run again after a change of language without touching the
// chosen path or the combo boxes.
void Ui_CallsSettingsWidget::retranslateUi(QWidget *form)
{
    form->setWindowTitle(QCoreApplication::translate("CallsSettingsWidget", "Form"));
    header->setText(QCoreApplication::translate("CallsSettingsWidget", "Звонки"));
    rezezUduzurerGroupBox->setTitle(
        QCoreApplication::translate("CallsSettingsWidget", "Звонки через стример"));
    openDialogButton->setText(QCoreApplication::translate("CallsSettingsWidget", "Выбрать путь"));
    sharedDirPath->setPlaceholderText(
        QCoreApplication::translate("CallsSettingsWidget", "Путь к разделяемому каталогу"));
    // Reads back the placeholder just set, so it has to stay after it. It gives the field a name
    // for screen readers even when a path hides the placeholder.
    sharedDirPath->setAccessibleName(sharedDirPath->placeholderText());
    label->setText(QCoreApplication::translate("CallsSettingsWidget", "Предпочитаемое устройство ввода"));
    label_2->setText(QCoreApplication::translate("CallsSettingsWidget", "Предпочитаемое устройство вывода"));
    label_4->setText(QCoreApplication::translate("CallsSettingsWidget", "Совместимость звонков"));
    save->setText(QCoreApplication::translate("CallsSettingsWidget", "Сохранить"));
}
