#include "Views/Onboarding/OnboardingView.h"

#include <gtk/gtk.h>
#include <gtkmm/label.h>
#include <gtkmm/shortcutcontroller.h>
#include <gtkmm/window.h>

#include <string>

#include "DesignSystem/Components/Accessible.h"
#include "DesignSystem/Components/ButtonStyles.h"
#include "DesignSystem/Components/Clamp.h"
#include "DesignSystem/Components/DiagonalWash.h"
#include "DesignSystem/Components/DrawingSupport.h"
#include "DesignSystem/Components/Labels.h"
#include "DesignSystem/Components/TintedSymbol.h"
#include "Views/Shared/Layout.h"

namespace qv {
namespace {

std::string pageName(int index) { return "page" + std::to_string(index); }

// A wrapping label with no width in characters measures its least width by laying its text out
// a character a line, for these two a thirtieth of the work before the first frame; the window
// is never narrow enough for them to reach this width.
constexpr int kLeastChars = 10;

LabelStyle pageText(const char* style) {
    return {.classes = {style},
            .wrap = Pango::WrapMode::WORD_CHAR,
            .justify = Gtk::Justification::CENTER};
}

}  // namespace

OnboardingView::OnboardingView(BaseObjectType* cobject, const Glib::RefPtr<Gtk::Builder>& builder,
                               std::shared_ptr<OnboardingController> onboarding)
    : Gtk::Overlay(cobject),
      controller_(std::move(onboarding)),
      symbolStack_(&layout::part<Gtk::Stack>(builder, "symbolStack")),
      pageStack_(&layout::part<Gtk::Stack>(builder, "pageStack")),
      indicator_(&layout::part<Gtk::Box>(builder, "indicator")),
      skipButton_(&layout::part<Gtk::Button>(builder, "skipButton")),
      backButton_(&layout::part<Gtk::Button>(builder, "backButton")),
      mainButton_(&layout::part<Gtk::Button>(builder, "mainButton")),
      titleStrip_(&layout::part<Gtk::WindowHandle>(builder, "titleStrip")),
      startControls_(&layout::part<Gtk::WindowControls>(builder, "startControls")),
      endControls_(&layout::part<Gtk::WindowControls>(builder, "endControls")) {
    installComponentStyles();

    // The two tints at half strength, from the top-left to the bottom-right corner, under the
    // pages; the pages give the view its size.
    set_child(*Gtk::make_managed<DiagonalWash>(DiagonalWash::Tint{Theme::accent, 0.025},
                                               DiagonalWash::Tint{Theme::accentDeep, 0.0175}));
    auto& content = layout::part<Gtk::Box>(builder, "content");
    set_measure_overlay(content, true);

    // Under reduced motion the pages only cross-fade instead of sliding.
    if (drawing::reduceMotion())
        pageStack_->set_transition_type(Gtk::StackTransitionType::CROSSFADE);

    const auto pages = controller_->pages();
    for (std::size_t i = 0; i < pages.size(); ++i) {
        const OnboardingPage& page = pages[i];
        auto* symbol = Gtk::make_managed<TintedSymbol>(std::string(page.icon), 64,
                                                       Theme::adaptive(Theme::accent));
        symbol->set_valign(Gtk::Align::CENTER);
        symbolStack_->add(*symbol, pageName(static_cast<int>(i)));

        auto* texts = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::VERTICAL, 12);
        texts->set_halign(Gtk::Align::CENTER);
        Gtk::Label& title = label(std::string(page.title), pageText("qv-onboarding-title"));
        title.set_width_chars(kLeastChars);
        texts->append(title);
        Gtk::Label& body = label(std::string(page.body), pageText("qv-onboarding-body"));
        body.set_width_chars(kLeastChars);
        body.add_css_class("qv-text-secondary");
        texts->append(clampWidth(body, 460));
        pageStack_->add(*texts, pageName(static_cast<int>(i)));

        auto* dot = Gtk::make_managed<Gtk::Box>();
        dot->add_css_class("qv-onboarding-dot");
        dot->set_valign(Gtk::Align::CENTER);
        indicator_->append(*dot);
        dots_.push_back(dot);
    }

    PrimaryButtonStyle{.prominent = true, .compact = false}.apply(*mainButton_);
    skipButton_->add_css_class("qv-text-secondary");

    // Each handler keeps the controller alive on its own: finishing makes the window drop this
    // view while the click is still being handled.
    std::weak_ptr<OnboardingController> weak = controller_;
    skipButton_->signal_clicked().connect([weak] {
        if (auto controller = weak.lock()) controller->skip();
    });
    backButton_->signal_clicked().connect([weak] {
        if (auto controller = weak.lock()) controller->back();
    });
    mainButton_->signal_clicked().connect([weak] {
        if (auto controller = weak.lock()) controller->advance();
    });
    auto keys = Gtk::ShortcutController::create();
    keys->set_scope(Gtk::ShortcutScope::GLOBAL);
    keys->add_shortcut(Gtk::Shortcut::create(
        Gtk::KeyvalTrigger::create(GDK_KEY_F7, Gdk::ModifierType::ALT_MASK),
        Gtk::CallbackAction::create(
            [this](Gtk::Widget&, const Glib::VariantBase&) { return moveWithKeyboard(); })));
    add_controller(keys);

    pageConnection_ = controller_->signalPageChanged().connect([this] { render(); });
    signal_map().connect(sigc::mem_fun(*this, &OnboardingView::takeDefault));
    signal_unmap().connect(sigc::mem_fun(*this, &OnboardingView::dropDefault));
    render();
}

OnboardingView::~OnboardingView() { pageConnection_.disconnect(); }

void OnboardingView::render() {
    const std::string name = pageName(controller_->page());
    symbolStack_->set_visible_child(name);
    pageStack_->set_visible_child(name);
    backButton_->set_visible(controller_->showsBack());
    mainButton_->set_label(std::string(controller_->mainButtonTitle()));
    for (std::size_t i = 0; i < dots_.size(); ++i) {
        if (static_cast<int>(i) == controller_->page()) {
            dots_[i]->add_css_class("qv-current");
        } else {
            dots_[i]->remove_css_class("qv-current");
        }
    }
    const std::string position =
        "Page " + std::to_string(controller_->page() + 1) + " of " + std::to_string(dots_.size());
    a11y::setLabel(*indicator_, position);
}

bool OnboardingView::moveWithKeyboard() {
    auto* window = dynamic_cast<Gtk::Window*>(get_root());
    if (!window) return false;
    GdkSurface* surface = gtk_native_get_surface(GTK_NATIVE(window->gobj()));
    if (!surface || !GDK_IS_TOPLEVEL(surface)) return false;
    GdkSeat* seat = gdk_display_get_default_seat(gdk_surface_get_display(surface));
    GdkDevice* pointer = seat ? gdk_seat_get_pointer(seat) : nullptr;
    if (!pointer) return false;
    // Button 0 asks the window manager for its keyboard move, the arrow keys steering it.
    // Compositors that bind the key themselves never let it reach the window.
    gdk_toplevel_begin_move(GDK_TOPLEVEL(surface), pointer, 0, window->get_width() / 2.0,
                            window->get_height() / 2.0, GDK_CURRENT_TIME);
    return true;
}

void OnboardingView::takeDefault() {
    // Return presses the main button, as the window's default; starting with the focus there
    // keeps Return from pressing whichever button the window would focus first.
    if (auto* window = dynamic_cast<Gtk::Window*>(get_root())) {
        window->set_default_widget(*mainButton_);
    }
    mainButton_->grab_focus();
}

void OnboardingView::dropDefault() {
    if (auto* window = dynamic_cast<Gtk::Window*>(get_root())) {
        if (window->get_default_widget() == mainButton_) window->unset_default_widget();
    }
}

}  // namespace qv
