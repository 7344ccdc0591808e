#pragma once

#include "AppSectionInfo.h"
#include "IAppSectionHandler.h"

// The base of every section. Each constructed section takes the next id of a
// process-wide counter (0 first, never reset), so sections of a later
// workspace continue the numbering. Sections override only the on* hooks.
class AppSection : public IAppSectionHandler
{
public:
    AppSection();
    ~AppSection() override = default;

    AppSection(const AppSection &) = delete;
    AppSection &operator=(const AppSection &) = delete;

    Data load() const final;
    void setActive(bool active) final;
    void reset() final;

    QVariant id() const { return m_info.id(); }
    AppSectionInfo *info() { return &m_info; }
    const AppSectionInfo *info() const { return &m_info; }

    // The id the next constructed section will take.
    static int nextId();

protected:
    // Fills the two widgets and describes the section through data->info.
    virtual void onLoaded(IAppSectionHandler::Data *data) const = 0;
    virtual void onActivated() { }
    virtual void onDeactivated() { }
    virtual void onReseted() { }

private:
    mutable AppSectionInfo m_info;
};
