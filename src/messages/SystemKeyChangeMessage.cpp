/*
 * Composes the notice about a person's security code and the buttons that go with it. lines()
 * words it by kind; text() joins the lines into a sentence, while the widget keeps them apart.
 * createWidget() takes one of two paths: a plain row when no action applies, or a MessageWidget
 * with a compare button, an accept button or both. The accept button can appear and disappear
 * later through the watch action.
 */
#include "SystemKeyChangeMessage.h"

#include "MessageWidget.h"
#include "QZKLabel.h"
#include "SystemRowParts.h"
#include "TextScale.h"
#include "WrappingLabel.h"

#include <QCoreApplication>
#include <QLabel>
#include <QVBoxLayout>

#include <utility>

SystemKeyChangeMessage::SystemKeyChangeMessage(const QDateTime &time, int userId, const QString &name,
                                               Kind kind, Actions actions)
    : BaseSystemMessage(BaseSystemMessage::KeyChange, 0, time, QVariant())
    , m_userId(userId)
    , m_name(name)
    , m_kind(kind)
    , m_actions(std::move(actions))
{
}

QStringList SystemKeyChangeMessage::lines() const
{
    switch (m_kind) {
    case Kind::Held:
        return {
            QCoreApplication::translate("SystemKeyChangeMessage", "Код безопасности %1 изменился.")
                .arg(m_name),
            QCoreApplication::translate("SystemKeyChangeMessage",
                                        "Вы проверяли прежний код: пока вы не примете новый,"),
            QCoreApplication::translate("SystemKeyChangeMessage", "для нового ключа ничего не шифруется.")};
    case Kind::Unconfirmed:
        return {
            QCoreApplication::translate("SystemKeyChangeMessage", "Код безопасности %1 не с чем сравнить:")
                .arg(m_name),
            QCoreApplication::translate("SystemKeyChangeMessage", "сохранённые ключи были утрачены.")};
    case Kind::NamedAgain:
        return {QCoreApplication::translate("SystemKeyChangeMessage",
                                            "Сервер снова называет проверенный ключ %1:")
                    .arg(m_name),
                QCoreApplication::translate("SystemKeyChangeMessage",
                                            "новый ключ отброшен, код безопасности прежний.")};
    // Changed has a single line, built after the switch.
    case Kind::Changed:
        break;
    }
    return {
        QCoreApplication::translate("SystemKeyChangeMessage", "Код безопасности %1 изменился").arg(m_name)};
}

QString SystemKeyChangeMessage::text() const
{
    // The lines break in mid-sentence and carry no spaces at their ends, so the space between them
    // comes from here.
    return lines().join(QLatin1Char(' '));
}

QString SystemKeyChangeMessage::compareText()
{
    return QCoreApplication::translate("SystemKeyChangeMessage", "Сравнить код");
}

QString SystemKeyChangeMessage::acceptText()
{
    return QCoreApplication::translate("SystemKeyChangeMessage", "Принять новый код");
}

QWidget *SystemKeyChangeMessage::createWidget()
{
    const bool canCompare = bool(m_actions.compare);
    // A new key can be accepted only while the kind is Held, and both callbacks must be set, since
    // canAccept is called below without another check. It is tested here for presence, not for its
    // answer: a button that starts hidden must still exist to be shown later.
    const bool mayAccept = m_kind == Kind::Held && m_actions.accept && m_actions.canAccept;
    if (!canCompare && !mayAccept) {
        // Lines of their own: a row is measured by its one-line size.
        QWidget *row = SystemRowParts::textRow(lines().join(QLatin1Char('\n')));
        row->setObjectName(QStringLiteral("key_change_row"));
        // textRow() hands back a plain QWidget, so its label is looked up to give it the same
        // error colour as in the row with buttons.
        if (auto *label = row->findChild<QLabel *>()) {
            label->setAlignment(Qt::AlignCenter);
            label->setStyleSheet(
                QuorvelCommon::TextScale::styleSheet(QStringLiteral("QLabel { color: @error; }")));
        }
        return row;
    }

    auto *row = new MessageWidget;
    row->setObjectName(QStringLiteral("key_change_row"));
    auto *layout = new QVBoxLayout(row);
    auto *text = new WrappingLabel(lines().join(QLatin1Char('\n')));
    text->setTextFormat(Qt::PlainText);
    text->setAlignment(Qt::AlignCenter);
    text->setTextInteractionFlags(Qt::NoTextInteraction);
    text->setStyleSheet(QuorvelCommon::TextScale::styleSheet(QStringLiteral("QLabel { color: @error; }")));
    layout->addWidget(text);
    QList<QWidget *> buttons;
    if (canCompare) {
        auto *compare = SystemRowParts::button(compareText(), QStringLiteral("acceptButton"));
        // The button's own words do not name the person; the description gives assistive tools the
        // whole notice with it.
        compare->setAccessibleDescription(text->text());
        // The lambda holds a copy of the callback instead of this, so a click does not reach into
        // the record.
        QObject::connect(compare, &QZKLabel::clicked, row, [open = m_actions.compare] { open(); });
        buttons << compare;
    }
    if (mayAccept) {
        auto *accept = SystemRowParts::button(acceptText(), QStringLiteral("acceptButton"));
        accept->setAccessibleDescription(text->text());
        // Shown while this row's key is the one waiting, and no longer once
        // it was accepted or the server named another.
        accept->setVisible(m_actions.canAccept());
        // The result of accept() is not used and the button is not hidden here: that is left to
        // the watch callback, which asks canAccept() again.
        QObject::connect(accept, &QZKLabel::clicked, row, [actions = m_actions] { actions.accept(); });
        if (m_actions.watch) {
            // The button is the receiver, so the calls last no longer than it does. It becomes a
            // child of the row once the layouts are added, which is what lets the lambda hold both
            // as raw pointers.
            m_actions.watch(accept, [row, accept, canAccept = m_actions.canAccept] {
                const bool shown = canAccept();
                // The call says only that something may have changed; without a difference the row
                // is not laid out again. isHidden() is the button's own state, whereas isVisible()
                // is also false while the row around it is not shown.
                if (shown == !accept->isHidden())
                    return;
                accept->setVisible(shown);
                Q_EMIT row->updateLayout();
            });
        }
        buttons << accept;
    }
    layout->addLayout(SystemRowParts::besideOrAbove(buttons));
    return row;
}
