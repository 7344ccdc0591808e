/*
 * Puts a history record into words for screen readers. describe() words simple texts and files
 * straight from the record; for Sd messages and for system records other than the loading row it
 * builds the row's widget, lets fromRow() read its labels and destroys it. fromRow() keeps the
 * texts of QZKLabel apart as answers and joins the others into the name. arrivalNotice() puts a
 * lead-in before the same description, for messages of other users only.
 */
#include "MessageSpeech.h"

#include "BaseSystemMessage.h"
#include "FileSizeText.h"
#include "Functions.h"
#include "QZKLabel.h"
#include "ReplyQuote.h"
#include "TimeLabel.h"
#include "UserFileMessage.h"
#include "UserSimpleMessage.h"

#include <QLabel>
#include <QTextDocument>
#include <QTextDocumentFragment>

#include <memory>

namespace {

QString labelText(const QLabel *label)
{
    const QString text = label->text();
    // Plain text is taken literally, so a "<b>" in it is kept. With automatic format Qt's own
    // guess decides: "<b>Hi</b>  all" is read as "Hi all".
    if (label->textFormat() == Qt::PlainText)
        return text.simplified();
    if (label->textFormat() == Qt::RichText || Qt::mightBeRichText(text))
        return QTextDocumentFragment::fromHtml(text).toPlainText().simplified();
    return text.simplified();
}

QString joined(const QStringList &parts)
{
    QStringList kept;
    // Empty parts are dropped first, otherwise each would leave a double space: "a", "", "b" gives
    // "a b".
    for (const QString &part : parts)
        if (!part.isEmpty())
            kept << part;
    return kept.join(QLatin1Char(' '));
}

QString timeOf(const BaseMessage *record)
{
    return record->time().isValid() ? record->time().time().toString(TimeLabel::m_timeToStringFormat)
                                    : QString();
}

QString fileText(const UserFileMessage *file)
{
    const UserFileMessage::FileInfo info = file->fileInfo();
    // A picture whose thumbnail shows is said as one.
    QString text = file->thumbnailState() == UserFileMessage::Thumbnail::Shown
        ? MessageSpeech::tr("Изображение %1").arg(info.name)
        : MessageSpeech::tr("Файл %1").arg(info.name);
    // A size of 0 is left out, and the sentence ends right after the name.
    if (info.size != 0)
        text += QStringLiteral(", ") + QuorvelCommon::FileSizeText::text(info.size);
    text += QLatin1Char('.');
    // A running transfer takes precedence over a failure, so at most one of the two is said.
    if (file->isLoading())
        text += QLatin1Char(' ') + MessageSpeech::tr("Передаётся: %1%.").arg(file->progress());
    else if (file->hasFailed())
        text += QLatin1Char(' ') + file->failureText();
    return text;
}

} // namespace

QString MessageSpeech::readStateText(BaseUserMessage::ReadState state)
{
    switch (state) {
    case BaseUserMessage::Pending:
        return tr("Отправляется");
    case BaseUserMessage::Read:
        return tr("Прочитано");
    // Both states share the text after the switch, as would a value not listed.
    case BaseUserMessage::Sent:
    case BaseUserMessage::NotTracked:
        break;
    }
    return tr("Сохранено");
}

QString MessageSpeech::authorOf(const BaseUserMessage *message, int ownId)
{
    return message->senderId() == ownId ? tr("Вы") : message->senderName();
}

MessageSpeech::Spoken MessageSpeech::fromRow(QWidget *row)
{
    Spoken spoken;
    QStringList texts;
    QList<QLabel *> labels = row->findChildren<QLabel *>();
    // findChildren() does not return the row itself, so a row that is a label is added by hand,
    // ahead of its children.
    if (auto *self = qobject_cast<QLabel *>(row))
        labels.prepend(self);
    for (QLabel *label : qAsConst(labels)) {
        // Visibility is asked relative to the row because describe() never shows the widget it
        // builds: isVisible() would be false for all its labels. Labels hidden within the row are
        // left out.
        if (label != row && !label->isVisibleTo(row))
            continue;
        // The time is said by the caller, where it belongs.
        if (qobject_cast<TimeLabel *>(label))
            continue;
        const QString text = labelText(label);
        if (text.isEmpty())
            continue;
        if (qobject_cast<QZKLabel *>(label))
            spoken.answers << text;
        else
            texts << text;
    }
    spoken.name = joined(texts);
    return spoken;
}

MessageSpeech::Spoken MessageSpeech::describe(BaseMessage *record, int ownId)
{
    Spoken spoken;
    if (!record)
        return spoken;
    // The kind is checked first because the cast to BaseSystemMessage holds only for system
    // records.
    if (record->kind() == BaseMessage::System
        && static_cast<BaseSystemMessage *>(record)->systemType() == BaseSystemMessage::Loading) {
        spoken.name = tr("Загрузка истории...");
        return spoken;
    }
    if (record->kind() == BaseMessage::User) {
        auto *message = static_cast<BaseUserMessage *>(record);
        // Both values go in with one arg() call, so a sender name that contains "%2" is not
        // replaced in turn.
        const QString head = QStringLiteral("%1, %2: ").arg(authorOf(message, ownId), timeOf(record));
        switch (message->userType()) {
        case BaseUserMessage::Simple: {
            const QString written = static_cast<UserSimpleMessage *>(message)->text();
            // A reply: the message it answers is said first, then its own words.
            const ReplyQuote quote = ReplyQuote::parse(written);
            // Line breaks and runs of spaces collapse to single spaces. An invalid quote leaves
            // the whole text as the message.
            const QString text = (quote.isValid() ? quote.reply() : written).simplified();
            spoken.name = head + (quote.isValid() ? quote.spoken() + QLatin1Char(' ') : QString()) + text;
            if (message->mentionsMe()) {
                static const QString kStops = QStringLiteral(".!?…");
                // Looks at the last character of the text to avoid a doubled stop: "Да!" is
                // followed by a space alone, "Да" and an empty text by ". ".
                const bool stopped = !text.isEmpty() && kStops.contains(text.back());
                spoken.name += (stopped ? QStringLiteral(" ") : QStringLiteral(". ")) + tr("Вас упомянули");
            }
            // The read mark an own text shows in its bubble, as a sentence of its own.
            if (message->senderId() == ownId) {
                static const QString kEnds = QStringLiteral(".!?…");
                const bool ended = !text.isEmpty() && kEnds.contains(text.back());
                spoken.name += (ended ? QStringLiteral(" ") : QStringLiteral(". "))
                    + readStateText(message->readState());
            }
            return spoken;
        }
        case BaseUserMessage::File:
            spoken.name = head + fileText(static_cast<UserFileMessage *>(message));
            return spoken;
        case BaseUserMessage::Sd:
            break;
        }
        // The smart pointer destroys the widget on return; fromRow() has copied its texts by then.
        const std::unique_ptr<QWidget> row(record->createWidget());
        if (row)
            spoken = fromRow(row.get());
        // The head goes on after fromRow(), which replaces the whole result. The time is heard
        // once, since fromRow() passes over time labels.
        spoken.name = head + spoken.name;
        return spoken;
    }
    // System rows say what their widget says: built for the question only.
    const std::unique_ptr<QWidget> row(record->createWidget());
    if (row)
        spoken = fromRow(row.get());
    return spoken;
}

QString MessageSpeech::arrivalNotice(BaseMessage *record, int ownId)
{
    if (!record || record->kind() != BaseMessage::User)
        return QString();
    auto *message = static_cast<BaseUserMessage *>(record);
    // Own messages and system records give an empty string, which means there is nothing to
    // announce.
    if (message->senderId() == ownId)
        return QString();
    return tr("Новое сообщение. %1").arg(describe(record, ownId).name);
}
