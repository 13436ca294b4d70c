/*
 * Translates symbol names into icon theme names through a fixed table that is kept sorted by
 * symbol. The order is checked while compiling, because the lookup is a binary search that would
 * silently miss entries in an unsorted table. Both the name translation and the mapped test go
 * through that one search, so they agree on what is known. A symbol without an entry still gets an
 * icon name, the generic one, so a caller that must tell the two cases apart has to ask isMapped.
 * The table is constant and has static storage, so pointers and spans into it stay valid.
 */
#include "DesignSystem/SymbolMap.h"

#include <algorithm>
#include <array>

namespace qv {
namespace {

using Entry = SymbolMap::Entry;

// Names of the stock icon theme where one fits (some only approximately), else one of ours.
constexpr std::array kEntries = std::to_array<Entry>({
    {"11.square.fill", "qv-11-square"},
    {"accessibility", "preferences-desktop-accessibility"},
    {"antenna.radiowaves.left.and.right", "network-wireless"},
    {"app.window.reference", "qv-app-window"},
    {"arrow.clockwise", "view-refresh"},
    {"arrow.down", "qv-arrow-down"},
    {"arrow.down.app", "software-update-available"},
    {"arrow.down.circle.fill", "folder-download"},
    {"arrow.triangle.2.circlepath", "emblem-synchronizing"},
    {"arrow.triangle.branch", "qv-branch"},
    {"arrow.up", "qv-arrow-up"},
    {"arrow.up.arrow.down", "view-sort-descending"},
    {"arrow.up.forward.app", "qv-external-link"},
    {"arrow.up.forward.square", "qv-external-link"},
    {"arrow.up.right", "qv-arrow-up-right"},
    {"arrow.up.right.square", "qv-external-link"},
    {"bolt.fill", "thunderbolt"},
    {"bolt.horizontal.circle", "thunderbolt"},
    {"book.closed.fill", "accessories-dictionary"},
    {"book.fill", "accessories-dictionary"},
    {"book.pages", "accessories-dictionary"},
    {"brain", "qv-brain"},
    {"brain.head.profile", "qv-brain"},
    {"bubble.left.and.text.bubble.right", "qv-bubbles"},
    {"bubble.left.fill", "qv-bubble"},
    {"checkmark", "object-select"},
    {"checkmark.bubble.fill", "qv-bubble-check"},
    {"checkmark.circle", "emblem-ok"},
    {"checkmark.circle.fill", "emblem-ok"},
    {"checkmark.icloud", "qv-cloud-check"},
    {"checkmark.seal", "emblem-default"},
    {"checkmark.seal.fill", "emblem-default"},
    {"checkmark.shield", "security-high"},
    {"checkmark.shield.fill", "security-high"},
    {"chevron.down", "go-down"},
    {"chevron.left.forwardslash.chevron.right", "qv-code"},
    {"chevron.right", "go-next"},
    {"circle.fill", "media-record"},
    {"circle.hexagongrid.fill", "qv-hexagon-grid"},
    {"circle.lefthalf.filled", "qv-circle-half"},
    {"clock", "document-open-recent"},
    {"clock.fill", "document-open-recent"},
    {"cloud.fill", "weather-overcast"},
    {"command", "preferences-desktop-keyboard-shortcuts"},
    {"cpu", "qv-cpu"},
    {"cpu.fill", "qv-cpu"},
    {"cursorarrow.rays", "qv-cursor-rays"},
    {"doc.fill", "x-office-document"},
    {"doc.on.clipboard", "edit-paste"},
    {"doc.on.doc", "edit-copy"},
    {"doc.text", "text-x-generic"},
    {"doc.text.fill", "text-x-generic"},
    {"doc.text.magnifyingglass", "edit-find"},
    {"dollarsign.circle.fill", "qv-dollar-circle"},
    {"ellipsis", "view-more-horizontal"},
    {"ellipsis.circle", "view-more-horizontal"},
    {"exclamationmark.icloud", "qv-cloud-warning"},
    {"exclamationmark.octagon.fill", "dialog-error"},
    {"exclamationmark.shield.fill", "security-low"},
    {"exclamationmark.triangle", "dialog-warning"},
    {"exclamationmark.triangle.fill", "dialog-warning"},
    {"eye", "view-reveal"},
    {"eye.fill", "view-reveal"},
    {"eye.slash", "view-conceal"},
    {"fish.fill", "qv-fish"},
    {"folder", "folder"},
    {"folder.badge.plus", "folder-new"},
    {"folder.fill", "folder"},
    {"gauge.with.dots.needle.67percent", "power-profile-performance"},
    {"gauge.with.needle.fill", "power-profile-performance"},
    {"gearshape", "emblem-system"},
    {"gearshape.fill", "emblem-system"},
    // Not a symbol of the set: the name the provider registry gives the repository provider.
    {"github", "qv-branch"},
    {"globe", "web-browser"},
    {"globe.badge.chevron.backward", "qv-globe-back"},
    {"hand.raised", "action-unavailable"},
    {"hourglass", "content-loading"},
    {"info.circle", "help-about"},
    {"info.circle.fill", "help-about"},
    {"ipad", "tablet"},
    {"iphone", "phone"},
    {"key", "dialog-password"},
    {"key.fill", "dialog-password"},
    {"ladybug", "qv-ladybug"},
    {"ladybug.fill", "qv-ladybug"},
    {"lock.fill", "changes-prevent"},
    {"lock.shield.fill", "security-high"},
    {"macbook", "computer"},
    {"magnifyingglass", "system-search"},
    {"magnifyingglass.circle", "system-search"},
    {"moon.fill", "weather-clear-night"},
    {"network", "network-workgroup"},
    {"paintbrush.fill", "applications-graphics"},
    {"paintbrush.pointed", "applications-graphics"},
    {"paperclip", "mail-attachment"},
    {"paperplane.fill", "mail-send"},
    {"pencil", "document-edit"},
    {"pencil.circle.fill", "document-edit"},
    {"pencil.line", "document-edit"},
    {"person.badge.key.fill", "dialog-password"},
    {"person.badge.plus", "contact-new"},
    {"person.crop.circle.fill", "avatar-default"},
    {"photo", "image-x-generic"},
    {"photo.fill", "image-x-generic"},
    {"photo.on.rectangle.angled", "insert-image"},
    {"plus", "list-add"},
    {"plus.circle.fill", "list-add"},
    {"plus.message", "chat-message-new"},
    {"point.topleft.down.to.point.bottomright.curvepath", "qv-path"},
    {"power", "system-shutdown"},
    {"questionmark", "qv-questionmark"},
    {"rectangle", "qv-rectangle"},
    {"rectangle.on.rectangle.angled", "qv-rectangles"},
    {"rectangle.split.2x1", "view-dual"},
    {"return.left", "qv-return"},
    {"s.square.fill", "qv-s-square"},
    {"safari", "web-browser"},
    {"slider.horizontal.3", "qv-sliders"},
    {"sparkle", "qv-sparkle"},
    {"sparkles", "qv-sparkles"},
    {"speaker.wave.2.fill", "audio-volume-high"},
    {"square.and.arrow.up", "document-send"},
    {"square.grid.2x2", "view-grid"},
    {"square.grid.2x2.fill", "view-app-grid"},
    {"square.stack.3d.up", "qv-stack"},
    {"star.fill", "starred"},
    {"stop.fill", "media-playback-stop"},
    {"sun.max.fill", "weather-clear"},
    {"terminal", "utilities-terminal"},
    {"terminal.fill", "utilities-terminal"},
    {"text.redaction", "format-justify-left"},
    {"trash", "user-trash"},
    {"tray.full", "qv-tray"},
    {"tray.full.fill", "qv-tray"},
    {"triangle.fill", "qv-triangle"},
    {"wand.and.rays", "qv-wand"},
    {"wand.and.rays.inverse", "qv-wand"},
    {"wand.and.stars", "qv-wand"},
    {"wifi.exclamationmark", "network-wireless-no-route"},
    {"wind", "weather-windy"},
    {"xmark", "window-close"},
    {"xmark.circle.fill", "qv-xmark-circle"},
    {"xmark.octagon", "process-stop"},
    {"xmark.octagon.fill", "process-stop"},
    {"xmark.seal.fill", "dialog-error"},
});

// Being constexpr, this runs inside the static_assert below and needs no work at run time. It
// compares each entry with the one before it, which is enough to prove the order of the whole
// table.
constexpr bool isSorted() {
    // Starting at 1 keeps i - 1 from wrapping; a table of one entry would pass without a
    // comparison.
    for (std::size_t i = 1; i < kEntries.size(); ++i) {
        // The comparison is strict, so a symbol listed twice fails as well as one out of place. A
        // shorter name goes before the longer ones it begins: "folder", then "folder.badge.plus",
        // then "folder.fill".
        if (!(kEntries[i - 1].symbol < kEntries[i].symbol)) return false;
    }
    return true;
}
// An entry added in the wrong place stops the build here, so new symbols must go in at their
// sorted position rather than at the end.
static_assert(isSorted(), "symbol entries must be sorted and unique");

// Gives the entry for exactly this symbol, or null when there is none. The search halves the range
// each time, so it takes about eight comparisons instead of a walk through the table.
const Entry* find(std::string_view symbol) {
    auto it = std::lower_bound(kEntries.begin(), kEntries.end(), symbol,
                               [](const Entry& e, std::string_view s) { return e.symbol < s; });
    // lower_bound gives the first entry not less than the symbol, which need not be equal to it.
    // Looking for "folder.badge" stops at "folder.badge.plus" and must count as not found, while a
    // name sorting after the last entry gives end(), which must not be dereferenced; hence the
    // order of the two tests.
    return it != kEntries.end() && it->symbol == symbol ? &*it : nullptr;
}

}  // namespace

// Never reports an unknown symbol: the result then is the generic icon's name. For a known one,
// "checkmark.shield.fill" finds "security-high" and comes out as "security-high-symbolic".
std::string SymbolMap::iconName(std::string_view symbol) {
    const Entry* entry = find(symbol);
    std::string name(entry ? entry->iconName : genericIconName);
    // The suffix is added to table names and the generic name alike, so neither may already carry
    // it, or it would appear twice. It asks the icon theme for the single-colour variant, which
    // can be recoloured to match the text.
    return name + "-symbolic";
}

// Tells a real entry from the generic fallback, which the name returned by iconName does not show
// by itself.
bool SymbolMap::isMapped(std::string_view symbol) { return find(symbol) != nullptr; }

// A read-only view of the table itself, not a copy, in symbol order and with icon names still
// lacking the "-symbolic" suffix.
std::span<const SymbolMap::Entry> SymbolMap::entries() { return kEntries; }

}  // namespace qv
