/*
 * Turns one text message into rich text and into the row that shows it. createWidget() makes the
 * row and fillRow() fills it with a label holding shownHtml(), a footer and a context menu.
 * shownHtml() goes through displayText(), which escapes the text and adds links and the quote
 * block, unless the message is marked not authentic. The row's menu changes nothing itself: apart
 * from selecting and copying, its actions emit signals of the row, carrying the id or text copied
 * when the menu opened.
 */
#include "UserSimpleMessage.h"

#include "MessageWidget.h"
#include "Palette.h"
#include "Parameters.h"
#include "ReadMarkLabel.h"
#include "ReplyQuote.h"
#include "TextScale.h"
#include "TimeLabel.h"
#include "UserPrompt.h"

#include <QApplication>
#include <QClipboard>
#include <QDesktopServices>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QRegularExpression>
#include <QTextDocument>
#include <QUrl>
#include <QVBoxLayout>

namespace {

// The plain text a rich-text document makes of the label's text.
QString documentPlainText(const QString &richText)
{
    // The round trip through a document drops tags, decodes entities and turns each <br> into a
    // newline, so the result matches what the reader sees.
    QTextDocument document;
    document.setHtml(richText);
    return document.toPlainText();
}

} // namespace

// The text goes to the base class and text() reads it back from there. Call setNotAuthentic()
// before createWidget(): fillRow() reads the flag once, so an existing row does not follow a later
// change.
UserSimpleMessage::UserSimpleMessage(int id, const QDateTime &time, bool favorites, ReadState readState,
                                     int senderId, const QString &senderName, const QString &text,
                                     const QPixmap &avatar)
    : BaseUserMessage(BaseUserMessage::Simple, id, time, favorites, readState, text, senderId, senderName,
                      avatar)
{
}

// Lines are measured one by one because a newline breaks the row, so the longest single line
// decides the width and not the total length.
int UserSimpleMessage::getMessageWidth(const QFontMetrics &metrics, const QString &text) const
{
    if (text.isEmpty())
        return 0;
    int widest = 0;
    for (const QString &line : text.split(QLatin1Char('\n')))
        widest = qMax(widest, metrics.horizontalAdvance(line));
    // The fraction is cut off: a widest line of 263 pixels gives 378.72, so 378, which is already
    // kMaxTextWidth.
    return static_cast<int>(widest * 0.72 * 2);
}

// Works in a fixed order: take the reply out of its quote, escape it, add links, then line breaks.
// Each later step inserts markup that an earlier one would damage.
QString UserSimpleMessage::displayText(const QString &text)
{
    // A link runs up to the next whitespace. The pattern is static, so it is built once and not
    // per message.
    static const QRegularExpression link(QStringLiteral("((?:https?|ftp)://\\S+)"));
    const ReplyQuote quote = ReplyQuote::parse(text);
    // Escaping comes before our own tags go in; done later it would turn them into visible text,
    // and left out it would let a typed "<b>" act as markup.
    QString shown = (quote.isValid() ? quote.reply() : text).toHtmlEscaped();
    // Links are made while newlines are still newlines. After the next step a link at the end of a
    // line would have no whitespace behind it and would swallow the "<br>".
    shown.replace(link, QStringLiteral("<a href=\"\\1\">\\1</a>"));
    shown.replace(QLatin1Char('\n'), QStringLiteral("<br>"));
    if (!quote.isValid())
        return shown;
    // The quote as a block above the reply: a bar, the author and time, the
    // start of the answered text; all of it one link to the answered message.
    using QuorvelCommon::Palette::colour;
    // All eight values go into a single arg() call, which fills the places in one pass. With
    // chained calls a "%4" inside an author's name or a preview would be taken for a place to
    // fill.
    const QString block
        = QStringLiteral("<table width=\"100%\" cellspacing=\"0\" cellpadding=\"0\" "
                         "style=\"margin-bottom: 4px;\"><tr><td width=\"3\" bgcolor=\"%5\"></td>"
                         "<td bgcolor=\"%6\" style=\"padding: 3px 6px;\"><a href=\"%1\" "
                         "style=\"text-decoration: none; color: %7;\"><b>%2</b> %3<br>"
                         "<span style=\"color: %8;\">%4</span></a></td></tr></table>")
              .arg(kQuoteLink, quote.author().toHtmlEscaped(), quote.timeText(),
                   quote.preview().toHtmlEscaped(), colour(QStringLiteral("accent")).name(),
                   colour(QStringLiteral("accentSoft")).name(), colour(QStringLiteral("accentText")).name(),
                   colour(QStringLiteral("text")).name());
    return block + shown;
}

QColor UserSimpleMessage::warningColour()
{
    return QuorvelCommon::Palette::colour(QStringLiteral("error"));
}

QString UserSimpleMessage::shownHtml() const
{
    // A text that is not authentic skips displayText(): it is escaped, but gets no clickable links
    // and no quote block.
    if (!m_notAuthentic)
        return displayText(text());
    // The mark is no letter: what is read out is the text alone.
    return QStringLiteral("<span style=\"color:%1;\"><b>&#9888;</b>&nbsp;<i>%2</i></span>")
        .arg(warningColour().name(), text().toHtmlEscaped());
}

QString UserSimpleMessage::notAuthenticHint()
{
    return QCoreApplication::translate("UserSimpleMessage",
                                       "Подпись отправителя не сошлась с его ключом: текст мог подменить "
                                       "сервер. Что в нём было, не показано.");
}

QWidget *UserSimpleMessage::createWidget()
{
    // The row is made without a parent, so the caller must take ownership of it.
    auto *row = new MessageWidget;
    fillRow(row);
    return row;
}

// The row must not have a layout yet, since a widget accepts only one. The connections made here
// use the row or one of its children as context, so they end with it.
void UserSimpleMessage::fillRow(MessageWidget *row)
{
    auto *layout = new QVBoxLayout(row);
    layout->setContentsMargins(8, 8, 8, 8);
    layout->setSpacing(0);

    const QString escaped = text().toHtmlEscaped();
    // The format before the text: the label lays its text out once.
    auto *label = new QLabel;
    label->setTextFormat(Qt::RichText);
    label->setText(shownHtml());
    if (m_notAuthentic) {
        label->setObjectName(QStringLiteral("notAuthenticText"));
        // Without this name a screen reader would take the label's content, warning sign included.
        label->setAccessibleName(text());
        label->setToolTip(notAuthenticHint());
    }
    label->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::LinksAccessibleByMouse
                                   | Qt::LinksAccessibleByKeyboard);
    // With this policy the label leaves the context menu event to its parent, so a right click on
    // the text reaches the row's handler below instead of opening the label's own menu.
    label->setContextMenuPolicy(Qt::NoContextMenu);
    // Not a Tab stop of its own: the history's cursor is the history's one
    // stop, and the message's menu is reached from there.
    label->setFocusPolicy(Qt::ClickFocus);
    label->setWordWrap(true);
    // The id is copied so that following a link needs the row alone and not this record.
    const int id = this->id();
    QObject::connect(label, &QLabel::linkActivated, row, [row, id](const QString &target) {
        if (target == kQuoteLink)
            Q_EMIT row->openQuoted(id);
        else
            QDesktopServices::openUrl(QUrl(target));
    });
    // A short text gets its preferred width as the minimum; a longer one stops at kMaxTextWidth
    // and wraps.
    label->setMinimumWidth(qMin(getMessageWidth(label->fontMetrics(), escaped), kMaxTextWidth));
    layout->addWidget(label);

    auto *footer = new QHBoxLayout;
    footer->setSpacing(0);
    footer->addWidget(new TimeLabel(time()));
    footer->addStretch(1);
    // Read marks appear only on messages sent by the signed-in user.
    if (senderId() == QuorvelSettings::Parameters::getInstance()->getId()) {
        auto *ticks = new ReadMarkLabel;
        ticks->setObjectName(QStringLiteral("ticksLabel"));
        ticks->setMargin(10);
        QFont font = ticks->font();
        font.setFamily(QStringLiteral("Open Sans"));
        // Negative spacing draws the marks closer together, each 6 pixels nearer to the one
        // before.
        font.setLetterSpacing(QFont::AbsoluteSpacing, -6);
        ticks->setFont(font);
        ticks->showState(readState());
        footer->addWidget(ticks);
    }
    layout->addLayout(footer);

    // This handler reads the record through the captured this, so the record must still exist
    // whenever the row can ask for a menu. The actions inside capture copies instead.
    QObject::connect(row, &QWidget::customContextMenuRequested, row, [this, row, label](const QPoint &pos) {
        // Everything the actions need is taken now: a new message may rebuild
        // the history (and delete this row and its menu) while the menu or the
        // question is open, and then nothing of the row may be touched.
        const int id = this->id();
        const bool favorites = isFavorites();
        const bool own = senderId() == QuorvelSettings::Parameters::getInstance()->getId();
        const QString selected = label->selectedText();
        const QString whole = text();
        // A reply is quoted by its own words (its quote is left out).
        const ReplyQuote quoted = ReplyQuote::parse(whole);
        // For a reply, displayText() is run on its own words only, which keeps quotes from
        // nesting. The HTML is then turned back into plain text before it is quoted.
        const QString quote = ReplyQuote::make(
            senderName(), time(),
            documentPlainText(quoted.isValid() ? displayText(quoted.reply()) : label->text()));

        // The menu belongs to the row and runs without a nested event loop.
        auto *menu = new QMenu(row);
        // popup() returns at once, so nobody here is left to delete the menu; it deletes itself on
        // closing.
        menu->setAttribute(Qt::WA_DeleteOnClose);
        menu->setObjectName(QStringLiteral("customMenu"));
        menu->setStyleSheet(
            QuorvelCommon::TextScale::styleSheet(QStringLiteral("QWidget { background-color: @paper; }")));
        // The selection length counts shown characters, not HTML: "a&amp;b" is 7 characters of
        // markup but 3 on screen.
        QObject::connect(menu->addAction(QObject::tr("Выделить все")), &QAction::triggered, label,
                         [label] { label->setSelection(0, documentPlainText(label->text()).size()); });
        if (!selected.isEmpty())
            QObject::connect(menu->addAction(QObject::tr("Копировать")), &QAction::triggered, menu,
                             [selected] { QApplication::clipboard()->setText(selected); });
        // Deleting is offered for favorites and for own messages. When both hold, the favorites
        // wording wins.
        if (favorites || own) {
            QAction *remove
                = menu->addAction(favorites ? QObject::tr("Удалить") : QObject::tr("Удалить для всех"));
            // The row is the context, not the menu, because the menu is already closing when the
            // question appears.
            QObject::connect(remove, &QAction::triggered, row, [row, id] {
                UserPrompt::question(
                    row->window(), QMessageBox::NoIcon, QObject::tr("Подтверждение"),
                    QObject::tr("Вы уверены, что хотите удалить сообщение?"),
                    {{QObject::tr("Да"), QMessageBox::YesRole}, {QObject::tr("Нет"), QMessageBox::NoRole}},
                    row, [row, id](int answer) {
                        // The answer is the position in the button list above, so 0 is "Да".
                        // Reordering the buttons would change what gets deleted.
                        if (answer == 0)
                            Q_EMIT row->requestDestruction(id);
                    });
            });
        }
        if (!favorites) {
            // A selected part is saved in place of the whole text.
            QObject::connect(menu->addAction(QObject::tr("В избранное")), &QAction::triggered, row,
                             [row, selected, whole] {
                                 Q_EMIT row->saveToFavorites(selected.isEmpty() ? whole : selected);
                             });
            QObject::connect(menu->addAction(QObject::tr("Ответить")), &QAction::triggered, row,
                             [row, quote] { Q_EMIT row->reply(quote); });
        }
        QObject::connect(menu->addAction(QObject::tr("Переслать")), &QAction::triggered, row,
                         [row, id] { Q_EMIT row->forward(id); });
        menu->popup(row->mapToGlobal(pos));
    });
}
