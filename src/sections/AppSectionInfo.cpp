/*
 * Passes every setter through one helper, so that the rule for storing and signalling lives in a
 * single place.
 */
#include "AppSectionInfo.h"

namespace {

// The field is stored before the signal goes out, so a slot or binding that reads the getter gets
// the new value. Equal values end early: setVisible(true) on a new info, which starts visible,
// signals nothing. Listeners that count or run hooks on these signals rely on that.
template<class T, class Signal> void assign(AppSectionInfo *info, T &field, const T &value, Signal changed)
{
    if (field == value)
        return;
    field = value;
    Q_EMIT(info->*changed)();
}

} // namespace

AppSectionInfo::AppSectionInfo(QVariant id)
    : m_id(std::move(id))
{
}

void AppSectionInfo::setActive(bool active)
{
    assign(this, m_active, active, &AppSectionInfo::activeChanged);
}

void AppSectionInfo::setVisible(bool visible)
{
    assign(this, m_visible, visible, &AppSectionInfo::visibleChanged);
}

void AppSectionInfo::setIcon(const QString &icon)
{
    assign(this, m_icon, icon, &AppSectionInfo::iconChanged);
}

void AppSectionInfo::setTitle(const QString &title)
{
    assign(this, m_title, title, &AppSectionInfo::titleChanged);
}

void AppSectionInfo::setTooltip(const QString &tooltip)
{
    assign(this, m_tooltip, tooltip, &AppSectionInfo::tooltipChanged);
}

void AppSectionInfo::setIndicatorIcon(const QString &icon)
{
    assign(this, m_indicatorIcon, icon, &AppSectionInfo::indicatorIconChanged);
}

void AppSectionInfo::setIndicatorText(const QString &text)
{
    assign(this, m_indicatorText, text, &AppSectionInfo::indicatorTextChanged);
}

#include "moc_AppSectionInfo.cpp"
