/*
 * Shows a titled column of three checkable buttons and keeps one of them checked through its own
 * click handling, without a button group. A click reaches the button's own slot, which passes its
 * type, the new state and its signal to clicked(); that stores the type, unchecks the other two
 * buttons and emits the signal. Texts are set in retranslate(), which runs during construction and
 * again on a language change, so the title and the buttons must exist before its first call.
 */
#include "SelectFileTypeWidget.h"

#include "Functions.h"
#include "KitStyle.h"
#include "PaletteIcon.h"
#include "SharedDefaults.h"

#include <QEvent>
#include <QIcon>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

QPushButton *typeButton(QWidget *parent, const char *name, const QString &picture)
{
    auto *button = new QPushButton(parent);
    button->setObjectName(QLatin1String(name));
    button->setFixedHeight(60);
    // Being checkable makes clicked(bool) carry the state after the press, which the click
    // handling needs to tell a new choice from a press on the chosen button.
    button->setCheckable(true);
    button->setFlat(true);
    button->setIconSize(QSize(28, 28));
    // Drawn in the palette's colours, so that it shows in every scheme.
    PaletteIcon::followChoice(
        button, SharedDefaults::picturePath(QStringLiteral("file-system/%1.png").arg(picture)),
        SharedDefaults::picturePath(QStringLiteral("file-system/%1_active.png").arg(picture)));
    return button;
}

} // namespace

SelectFileTypeWidget::SelectFileTypeWidget(QWidget *parent)
    : QWidget(parent)
{
    if (objectName().isEmpty())
        setObjectName(QStringLiteral("SelectFileTypeWidget"));
    resize(300, 334);
    // Without this attribute a plain QWidget subclass does not paint the background its style
    // sheet gives it.
    setAttribute(Qt::WA_StyledBackground);
    auto *layout = new QVBoxLayout(this);
    layout->setObjectName(QStringLiteral("verticalLayout"));
    layout->setSpacing(0);
    layout->setContentsMargins(0, 0, 1, 0);
    m_header = new QLabel(this);
    m_header->setObjectName(QStringLiteral("header"));
    // With larger text the title takes two lines rather than more than the
    // pane's least width, where it would be cut.
    m_header->setMinimumHeight(56);
    m_header->setWordWrap(true);
    QFont font(QStringLiteral("Open Sans"));
    font.setBold(true);
    font.setWeight(75);
    m_header->setFont(font);
    m_header->setAlignment(Qt::AlignCenter);
    layout->addWidget(m_header);
    m_favorites = typeButton(this, "favorites", QStringLiteral("favorites"));
    m_incomings = typeButton(this, "incomings", QStringLiteral("in"));
    m_outgoings = typeButton(this, "outgoings", QStringLiteral("out"));
    for (QPushButton *button : {m_favorites, m_incomings, m_outgoings})
        layout->addWidget(button);
    layout->addStretch();
    retranslate();
    setStyleSheet(KitStyle::readStyleSheet(
        SharedDefaults::styleSheetPath(QStringLiteral("Forms/fileSystem/SelectFileTypeWidget.qss"))));

    connect(m_favorites, &QPushButton::clicked, this, &SelectFileTypeWidget::onFavoritesClicked);
    connect(m_incomings, &QPushButton::clicked, this, &SelectFileTypeWidget::onIncomingsClicked);
    connect(m_outgoings, &QPushButton::clicked, this, &SelectFileTypeWidget::onOutgoingsClicked);
    // setChecked() does not emit clicked, so no pressFavorites leaves during construction; the
    // checked button now agrees with the initial value of m_currentType.
    m_favorites->setChecked(true);
}

void SelectFileTypeWidget::retranslate()
{
    setWindowTitle(QStringLiteral("Form"));
    m_header->setText(tr("Файловое хранилище"));
    m_favorites->setText(tr("Избранные"));
    m_incomings->setText(tr("Полученные"));
    m_outgoings->setText(tr("Отправленные"));
}

void SelectFileTypeWidget::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::LanguageChange)
        retranslate();
}

// Gives null for a type without a button here, so a caller passing any other type must check the
// result.
QPushButton *SelectFileTypeWidget::button(FileSystem::TypeFile type) const
{
    switch (type) {
    case FileSystem::Favorites:
        return m_favorites;
    case FileSystem::Incomings:
        return m_incomings;
    case FileSystem::Outgoings:
        return m_outgoings;
    default:
        return nullptr;
    }
}

// The type must be one of the three that have a button, as the result of button() is used without
// a check.
void SelectFileTypeWidget::clicked(FileSystem::TypeFile type, bool checked,
                                   void (SelectFileTypeWidget::*signal)())
{
    m_currentType = type;
    QPushButton *own = button(type);
    // Qt has toggled the button before this runs, so false means the chosen button was pressed
    // again. It is checked back on and no signal leaves; otherwise no button would be checked.
    if (!checked) {
        own->setChecked(true);
        return;
    }
    for (QPushButton *other : {m_favorites, m_incomings, m_outgoings}) {
        if (other != own)
            other->setChecked(false);
    }
    // The signal goes out last, so a receiver already sees the new currentType() and the final
    // button states.
    emit(this->*signal)();
}

void SelectFileTypeWidget::onFavoritesClicked(bool checked)
{
    clicked(FileSystem::Favorites, checked, &SelectFileTypeWidget::pressFavorites);
}

void SelectFileTypeWidget::onIncomingsClicked(bool checked)
{
    clicked(FileSystem::Incomings, checked, &SelectFileTypeWidget::pressIncomings);
}

void SelectFileTypeWidget::onOutgoingsClicked(bool checked)
{
    clicked(FileSystem::Outgoings, checked, &SelectFileTypeWidget::pressOutgoings);
}

#include "moc_SelectFileTypeWidget.cpp"
