/*
 * Builds the one-to-one call window in code and gives it its colours. setupUi sets the style sheet
 * on the form, creates the labels, avatar and buttons from top to bottom, and ends by calling
 * retranslateUi, which fills in the texts. The style sheet finds the widgets by object name, so
 * the names set here and the id selectors in it have to change together. The form is the parent of
 * the widgets, so they live as long as it does.
 */
#include "Ui_CallWidget.h"

#include "TextScale.h"
#include "ZkIconWidget.h"

#include <QCoreApplication>
#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QPushButton>
#include <QSpacerItem>
#include <QVBoxLayout>

namespace {

// The @ names and @tint(...) are not Qt style sheet syntax, so this text has to go through
// TextScale::styleSheet before a widget gets it. Each fixed size is made by an equal min and max,
// and the radius is half of it (40 of 80, 22 of 44), which makes the avatar and the mute button
// round. The id rule for mute outranks the general QPushButton rule, so its icon is 28px and not
// 32px.
const char kStyleSheet[] = R"(#CallWidget {
    background: qlineargradient(x1: 0, y1: 0, x2: 0, y2: 1, stop: 0 @accent, stop: 0.4 @accent, stop: 1 @accentHover);
}
QLabel {
    font-family: "Open Sans";
    color: @onAccent;
    font-size: 13px;
}
#typeCall {
    font-size: 16px;
    font-weight: bold;
}
#avatar {
    font-family: "Open Sans";
    background: @accent;
    color: @onAccent;
    border-radius: 40px;
    border: 1px solid @paper;
    min-width: 80px;
    max-width: 80px;
    min-height: 80px;
    max-height: 80px;
}
QPushButton {
    qproperty-iconSize: 32px 32px;
    border: none;
}
#accept {
    qproperty-icon: url(:/style/newStyle/pics/call/call.png);
}
#reject {
    qproperty-icon: url(@tint(onAccent,danger):/style/newStyle/pics/call/style_newStyle_pics_call_hangup.png);
}
#mute {
    border: 1px solid @paper;
    border-radius: 22px;
    min-width: 44px;
    max-width: 44px;
    min-height: 44px;
    max-height: 44px;
    qproperty-iconSize: 28px 28px;
}
#mute:checked {
    background: rgba(0, 0, 0, 0.25);
})";

// Peers' names and our texts are shown as they are, never as markup.
QLabel *centredLabel(QWidget *parent, const char *name)
{
    auto *label = new QLabel(parent);
    // The id selectors match this name: typeCall becomes 16px and bold through it, while a label
    // without a rule of its own keeps the 13px of the QLabel rule.
    label->setObjectName(QLatin1String(name));
    label->setAlignment(Qt::AlignCenter);
    label->setTextFormat(Qt::PlainText);
    return label;
}

} // namespace

// Meant to run once for a form, since a widget takes only one top-level layout. The member
// pointers are null until this has run.
void Ui_CallWidget::setupUi(QWidget *form)
{
    form->setObjectName(QStringLiteral("CallWidget"));
    form->resize(300, 400);
    form->setStyleSheet(QuorvelCommon::TextScale::styleSheet(QLatin1String(kStyleSheet)));

    verticalLayout = new QVBoxLayout(form);
    verticalLayout->setObjectName(QStringLiteral("verticalLayout"));
    verticalLayout->setSpacing(15);

    typeCall = centredLabel(form, "typeCall");
    verticalLayout->addWidget(typeCall);
    streamerStatus = centredLabel(form, "streamerStatus");
    verticalLayout->addWidget(streamerStatus);

    // Made without a parent: verticalLayout takes ownership in addLayout below. The two expanding
    // spacers share the spare width equally and so keep the avatar in the middle.
    horizontalLayout = new QHBoxLayout;
    horizontalLayout->setObjectName(QStringLiteral("horizontalLayout"));
    horizontalLayout->addItem(new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
    avatar = new ZkIconWidget(form);
    avatar->setObjectName(QStringLiteral("avatar"));
    avatar->setAlignment(Qt::AlignCenter);
    avatar->setTextFormat(Qt::PlainText);
    horizontalLayout->addWidget(avatar);
    horizontalLayout->addItem(new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
    verticalLayout->addLayout(horizontalLayout);

    login = centredLabel(form, "login");
    verticalLayout->addWidget(login);
    callStatus = centredLabel(form, "callStatus");
    callStatus->setWordWrap(true);
    verticalLayout->addWidget(callStatus);
    timer = centredLabel(form, "timer");
    verticalLayout->addWidget(timer);
    microphone = centredLabel(form, "microphone");
    microphone->setWordWrap(true);
    // An explicit hide() lasts when the form is shown, and a hidden widget takes no room in the
    // layout, so the line appears only after a call to show it.
    microphone->hide();
    verticalLayout->addWidget(microphone);

    // Takes up the spare height, so that the buttons stay at the bottom when the window grows.
    verticalLayout->addItem(new QSpacerItem(20, 40, QSizePolicy::Minimum, QSizePolicy::Expanding));

    buttonLayout = new QHBoxLayout;
    buttonLayout->setObjectName(QStringLiteral("buttonLayout"));
    buttonLayout->addItem(new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
    // The order of creation is also the default Tab order: reject, mute, accept, the same as from
    // left to right.
    reject = new QPushButton(form);
    reject->setObjectName(QStringLiteral("reject"));
    reject->setFlat(true);
    buttonLayout->addWidget(reject);
    mute = new QPushButton(form);
    mute->setObjectName(QStringLiteral("mute"));
    mute->setFlat(true);
    mute->setCheckable(true);
    // The icon is set here and not in the style sheet because it has two pictures: a checkable
    // button draws the Off one while unchecked and the On one while checked, with no code to swap
    // them.
    QIcon microphoneIcon;
    microphoneIcon.addFile(QStringLiteral(":/style/newStyle/pics/call/mic_on.png"), QSize(), QIcon::Normal,
                           QIcon::Off);
    microphoneIcon.addFile(QStringLiteral(":/style/newStyle/pics/call/mic_off.png"), QSize(), QIcon::Normal,
                           QIcon::On);
    mute->setIcon(microphoneIcon);
    mute->hide();
    buttonLayout->addWidget(mute);
    accept = new QPushButton(form);
    accept->setObjectName(QStringLiteral("accept"));
    accept->setFlat(true);
    buttonLayout->addWidget(accept);
    buttonLayout->addItem(new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
    verticalLayout->addLayout(buttonLayout);

    retranslateUi(form);
}

// Puts the initial captions into the labels. Calling it again overwrites whatever status, login or
// timer text they show by then, so the caller has to set those again.
void Ui_CallWidget::retranslateUi(QWidget *form)
{
    form->setWindowTitle(QString());
    typeCall->setText(QCoreApplication::translate("CallWidget", "Тип звонка"));
    streamerStatus->setText(QCoreApplication::translate("CallWidget", "Статуст стримера"));
    avatar->setText(QCoreApplication::translate("CallWidget", "Аватар"));
    login->setText(QCoreApplication::translate("CallWidget", "Логин"));
    callStatus->setText(QCoreApplication::translate("CallWidget", "Статус звонка"));
    timer->setText(QCoreApplication::translate("CallWidget", "Таймер"));
    reject->setToolTip(QCoreApplication::translate("CallWidget", "Отклонить"));
    accept->setToolTip(QCoreApplication::translate("CallWidget", "Принять"));
    // The buttons show only their icons: screen readers read these names.
    reject->setAccessibleName(reject->toolTip());
    // Copies the tooltip, so it has to come after setToolTip; the name then follows the
    // translation too.
    accept->setAccessibleName(accept->toolTip());
}
