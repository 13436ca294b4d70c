/*
 * Keeps the generated CSS in step with light and dark mode. One process-wide state holds the
 * provider, the appearance it was last built for and the change signal. Installing fills that
 * state and hooks the style manager; each later dark notification rebuilds the CSS first and then
 * tells the subscribers.
 */
#include "DesignSystem/Components/ThemeCssProvider.h"

#include <adwaita.h>
#include <gtkmm.h>

#include "DesignSystem/Components/Typography.h"
#include "DesignSystem/TextStyle.h"
#include "DesignSystem/ThemeCss.h"

namespace qv {
namespace {

struct State {
    Glib::RefPtr<Gtk::CssProvider> provider;
    Appearance appearance = Appearance::Light;
    sigc::signal<void()> changed;
};

State& state() {
    static State instance;
    return instance;
}

Appearance currentAppearance() {
    return adw_style_manager_get_dark(adw_style_manager_get_default()) ? Appearance::Dark
                                                                       : Appearance::Light;
}

// Needs the provider to exist already, which is why install creates it before calling this.
void reload() {
    State& s = state();
    s.appearance = currentAppearance();
    s.provider->load_from_data(ThemeCss::build(s.appearance) +
                               TextStyle::css(Typography::resolvedFamily()));
}

void onDarkChanged(GObject*, GParamSpec*, gpointer) {
    // Read before reload overwrites it. The signal goes out only when the value really changed,
    // and after the reload, so slots already see the new appearance.
    Appearance previous = state().appearance;
    reload();
    if (state().appearance != previous) state().changed.emit();
}

}  // namespace

void ThemeCssProvider::install() {
    State& s = state();
    // The provider doubles as the installed flag: a second call adds no further providers or
    // handler.
    if (s.provider) return;
    adw_init();
    s.provider = Gtk::CssProvider::create();
    reload();
    Gtk::StyleContext::add_provider_for_display(Gdk::Display::get_default(), s.provider,
                                                GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
    // The card rules follow the colours they name; they are the same in either appearance.
    auto cards = Gtk::CssProvider::create();
    cards->load_from_resource("/app/quorvane/Quorvane/design/cards.css");
    Gtk::StyleContext::add_provider_for_display(Gdk::Display::get_default(), cards,
                                                GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
    // The style manager lives as long as the process, so the handler is never disconnected.
    g_signal_connect(adw_style_manager_get_default(), "notify::dark", G_CALLBACK(onDarkChanged),
                     nullptr);
}

Appearance ThemeCssProvider::appearance() {
    // Before install the stored value is merely the Light default, so the style manager is asked
    // directly.
    return state().provider ? state().appearance : currentAppearance();
}

sigc::connection ThemeCssProvider::onAppearanceChanged(sigc::slot<void()> slot) {
    return state().changed.connect(std::move(slot));
}

}  // namespace qv
