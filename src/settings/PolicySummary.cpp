/*
 * Turns an organisation policy into two labels: the files it was read from, and the lines that
 * linesOf() makes of its keys and problems. The text is made once in the constructor and the
 * policy is not kept, so a later change in it does not show here.
 */
#include "PolicySummary.h"

#include "OrganisationPolicy.h"

#include <QLabel>
#include <QVBoxLayout>

using QuorvelSettings::OrganisationPolicy;

PolicySummary::PolicySummary(const OrganisationPolicy &policy, QWidget *parent)
    : WrappingGroupBox(parent)
{
    setObjectName(QStringLiteral("policySummary"));
    setTitle(tr("Настройки организации"));
    setFlat(true);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(20, 20, 20, 20);
    auto *files
        = new QLabel(tr("Прочитаны файлы: %1").arg(policy.filesRead().join(QStringLiteral(", "))), this);
    files->setObjectName(QStringLiteral("policyFiles"));
    files->setWordWrap(true);
    // File names here, and values and refused entries in the label below, are shown literally,
    // even where they look like markup.
    files->setTextFormat(Qt::PlainText);
    layout->addWidget(files);
    auto *lines = new QLabel(linesOf(policy).join(QLatin1Char('\n')), this);
    lines->setObjectName(QStringLiteral("policyLines"));
    lines->setWordWrap(true);
    lines->setTextFormat(Qt::PlainText);
    lines->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    layout->addWidget(lines);
}

QStringList PolicySummary::linesOf(const OrganisationPolicy &policy)
{
    QStringList lines;
    for (const QString &key : OrganisationPolicy::knownKeys()) {
        // A key that the policy does not preset gets no line.
        if (!policy.presets(key))
            continue;
        const QString value = QStringLiteral("%1 = %2").arg(key, policy.valueText(key));
        const OrganisationPolicy::Source source = policy.sourceOf(key);
        // The order of the cases matters. A safe fallback is reported first and always as locked;
        // an empty file name means the value follows from another key; otherwise the place is
        // given, as in "key = 60: закреплено (a.conf, строка 4)".
        if (policy.isSafeFallback(key))
            lines << tr("%1: закреплено, безопасное значение вместо отклонённой строки").arg(value);
        else if (source.file.isEmpty())
            lines << (policy.locks(key) ? tr("%1: закреплено, следует из другого ключа")
                                        : tr("%1: задано, следует из другого ключа"))
                         .arg(value);
        else
            lines << (policy.locks(key) ? tr("%1: закреплено (%2, строка %3)")
                                        : tr("%1: задано (%2, строка %3)"))
                         .arg(value, source.file)
                         .arg(source.line);
    }
    for (const OrganisationPolicy::Problem &problem : policy.problems())
        lines << tr("Отклонено: %1").arg(OrganisationPolicy::describeForLog(problem));
    return lines;
}

#include "moc_PolicySummary.cpp"
