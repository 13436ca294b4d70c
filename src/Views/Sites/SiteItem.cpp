/*
 * Holds one site with its derived list key and card state, and signals a change once the new
 * values are in place.
 */
#include "Views/Sites/SiteItem.h"

#include <utility>

namespace qv {

Glib::RefPtr<SiteItem> SiteItem::create(SiteWorkspace site, std::size_t storedIndex) {
    return Glib::make_refptr_for_instance<SiteItem>(new SiteItem(std::move(site), storedIndex));
}

SiteItem::SiteItem(SiteWorkspace site, std::size_t storedIndex)
    : Glib::ObjectBase(typeid(SiteItem)),
      site_(std::move(site)),
      key_(siteListKey(site_)),
      storedIndex_(storedIndex) {}

void SiteItem::setSite(SiteWorkspace site, std::size_t storedIndex) {
    // Stored even when the site is equal, so a mere move updates the index without a signal.
    storedIndex_ = storedIndex;
    if (site == site_) return;
    site_ = std::move(site);
    key_ = siteListKey(site_);
    changed_.emit();
}

void SiteItem::setActive(bool active) {
    if (active == active_) return;
    active_ = active;
    changed_.emit();
}

void SiteItem::setVSCodeStatus(std::string status) {
    // An unset status equals no string, so even a first empty one is announced.
    if (vscodeStatus_ == status) return;
    vscodeStatus_ = std::move(status);
    changed_.emit();
}

}  // namespace qv
