/*
 * Answers the page and icon addresses of a kind from a table that is filled on the first request
 * and then kept. The kind number is the index into it, so the getters test it with isKnown()
 * first, and -1 or another unknown number gives an empty QUrl.
 */
#include "Type.h"

namespace logic::note {

namespace {

// Both lists follow the order of Type::NodeType and need an entry for each kind, since KindUrls
// reads them up to kKinds: kind 1 gives memo and MemoPage.
const char *const kNames[] = {"folder", "memo", "account", "contact", "bankcard", "file"};
const char *const kPages[]
    = {"FolderPage", "MemoPage", "AccountPage", "ContactPage", "BankCardPage", "FilePage"};

constexpr int kKinds = Type::File + 1;

// The addresses of every kind, parsed once: a list view asks for them per row.
struct KindUrls
{
    QUrl page[kKinds];
    QUrl smallIcon[kKinds];
    QUrl bigIcon[kKinds];

    KindUrls()
    {
        for (int kind = 0; kind < kKinds; ++kind) {
            page[kind] = QUrl(QStringLiteral("qrc:/qml/Note/%1.qml").arg(QLatin1String(kPages[kind])));
            smallIcon[kind] = QUrl(QStringLiteral("qrc:/style/newStyle/pics/note/%1_small.png")
                                       .arg(QLatin1String(kNames[kind])));
            bigIcon[kind] = QUrl(
                QStringLiteral("qrc:/style/newStyle/pics/note/%1_big.png").arg(QLatin1String(kNames[kind])));
        }
    }
};

const KindUrls &kindUrls()
{
    static const KindUrls urls;
    return urls;
}

} // namespace

QUrl Type::page() const
{
    return isKnown(m_type) ? kindUrls().page[m_type] : QUrl();
}

QUrl Type::smallIcon() const
{
    return isKnown(m_type) ? kindUrls().smallIcon[m_type] : QUrl();
}

QUrl Type::bigIcon() const
{
    return isKnown(m_type) ? kindUrls().bigIcon[m_type] : QUrl();
}

void Type::fromJson(const QJsonValue &value)
{
    m_type = value.isDouble() ? value.toInt() : -1;
}

QJsonValue Type::toJson() const
{
    return m_type;
}

} // namespace logic::note
