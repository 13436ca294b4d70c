#pragma once

#include <glibmm/object.h>
#include <sigc++/signal.h>

#include <optional>
#include <string>

#include "Controllers/Sites/SiteListRules.h"
#include "Models/SiteWorkspace.h"

namespace qv {

// One site in the site list's model, kept by site id across changes of the stored sites. It also
// carries the card's own state, which must outlive the recycled card widget that shows it.
class SiteItem : public Glib::Object {
public:
    static Glib::RefPtr<SiteItem> create(SiteWorkspace site, std::size_t storedIndex);

    const SiteWorkspace& site() const { return site_; }
    const SiteListKey& key() const { return key_; }
    std::size_t storedIndex() const { return storedIndex_; }
    bool isActive() const { return active_; }
    const std::optional<std::string>& vscodeStatus() const { return vscodeStatus_; }

    // Each setter announces a change only when the value differs.
    void setSite(SiteWorkspace site, std::size_t storedIndex);
    void setActive(bool active);
    void setVSCodeStatus(std::string status);

    sigc::signal<void()>& signalChanged() { return changed_; }

protected:
    SiteItem(SiteWorkspace site, std::size_t storedIndex);

private:
    SiteWorkspace site_;
    SiteListKey key_;
    std::size_t storedIndex_ = 0;
    bool active_ = false;
    std::optional<std::string> vscodeStatus_;
    sigc::signal<void()> changed_;
};

}  // namespace qv
