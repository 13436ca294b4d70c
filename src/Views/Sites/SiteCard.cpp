/*
 * Draws one site as a card that can be recycled for another. The constructor builds the lasting
 * widgets once and ties buttons and menu entries to the Actions callbacks; bind() then attaches an
 * item, whose change signal runs render(), which ends in renderPreview(). The preview picture
 * comes from the SiteThumbnails object, asked for by site id and URL. A binding's state is item_,
 * key_ and inView_, which unbind() clears together; unbindSoon() puts that off until idle, so that
 * a quick bind() to the same item keeps everything.
 */
#include "Views/Sites/SiteCard.h"

#include <giomm/menu.h>
#include <gtk/gtk.h>

#include "Controllers/Sites/SiteCardRules.h"
#include "Controllers/Sites/SiteSymbols.h"
#include "DesignSystem/Components/Accessible.h"
#include "DesignSystem/Components/Badge.h"
#include "DesignSystem/Components/ButtonStyles.h"
#include "DesignSystem/Components/CommandCard.h"
#include "DesignSystem/Components/Decorative.h"
#include "DesignSystem/Components/Labels.h"
#include "DesignSystem/Components/SymbolDrawing.h"
#include "DesignSystem/Components/SymbolIcon.h"
#include "DesignSystem/Components/TintedSymbol.h"
#include "DesignSystem/SiteAccent.h"
#include "Platform/Core/Text.h"

namespace qv {

namespace {

// A button showing a symbol before its title.
void iconAndTitle(Gtk::Button& button, const std::string& symbol, const std::string& title) {
    auto* box = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::HORIZONTAL, 6);
    box->set_halign(Gtk::Align::CENTER);
    box->append(*SymbolIcon::image(symbol, 14));
    box->append(label(title, {}));
    // A button holds a single child, hence the box around symbol and title.
    button.set_child(*box);
}

}  // namespace

SiteCard::SiteCard(Actions actions, SiteThumbnails& thumbnails)
    : Gtk::Box(Gtk::Orientation::VERTICAL), actions_(std::move(actions)), thumbnails_(thumbnails) {
    add_css_class("qv-site-card-cell");
    for (Gtk::Widget* layer : {&frame_, &previewLayers_, &webHost_}) a11y::layoutOnly(*layer);
    buildPreview();
    // Built when first needed: most cards never show it.
    placeholderAspect_.setChild(&placeholder_);
    placeholderAspect_.set_visible(false);
    content_.append(placeholderAspect_);

    symbolBox_.set_size_request(24, -1);
    symbolBox_.set_halign(Gtk::Align::CENTER);
    symbolBox_.set_valign(Gtk::Align::CENTER);
    header_.append(symbolBox_);
    auto* titles = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::VERTICAL, 3);
    titles->set_hexpand(true);
    name_.add_css_class("qv-site-card-name");
    name_.set_ellipsize(Pango::EllipsizeMode::END);
    name_.set_xalign(0);
    titleLine_.append(name_);
    titles->append(titleLine_);
    repository_.add_css_class("qv-site-card-repo");
    repository_.set_ellipsize(Pango::EllipsizeMode::END);
    repository_.set_xalign(0);
    titles->append(repository_);
    header_.append(*titles);

    menu_.set_icon_name(SymbolIcon::iconName("ellipsis.circle"));
    menu_.set_has_frame(false);
    menu_.set_valign(Gtk::Align::CENTER);
    menu_.add_css_class("qv-site-card-menu");
    menu_.set_tooltip_text("Site actions");
    a11y::setLabel(menu_, "Site actions");
    menuActions_ = Gio::SimpleActionGroup::create();
    menuActions_->add_action("set-active", [this] { run(actions_.setActive); });
    menuActions_->add_action("open-vscode", [this] {
        // This callback takes the item itself, not a copied site, so it cannot go through run()
        // and repeats the same two checks.
        if (item_ && actions_.openInVSCode) actions_.openInVSCode(item_);
    });
    menuActions_->add_action("deployment", [this] { run(actions_.showDeployment); });
    menuActions_->add_action("memory", [this] { run(actions_.showMemory); });
    menuActions_->add_action("delete", [this] { run(actions_.remove); });
    // The prefix given here has to match the menu model: "card.delete" is looked up as "delete" in
    // this group. An entry whose name finds no action cannot be chosen.
    insert_action_group("card", menuActions_);
    auto model = Gio::Menu::create();
    auto main = Gio::Menu::create();
    main->append("Set Active", "card.set-active");
    main->append("Open in VSCode", "card.open-vscode");
    main->append("Deployment…", "card.deployment");
    main->append("Agent memory…", "card.memory");
    model->append_section(main);
    auto destructive = Gio::Menu::create();
    destructive->append("Delete", "card.delete");
    model->append_section(destructive);
    // The menu is made on first opening: a grid binds about a hundred cards at once, and each
    // menu would otherwise be set up and follow the window's actions from the start.
    menuModel_ = model;
    gtk_menu_button_set_create_popup_func(
        menu_.gobj(),
        [](GtkMenuButton* button, gpointer card) {
            // A C callback cannot capture, so the card arrives as user data. It is a borrowed
            // pointer, which is why no destroy function is passed along with it.
            auto* self = static_cast<SiteCard*>(card);
            gtk_menu_button_set_menu_model(button, G_MENU_MODEL(self->menuModel_->gobj()));
        },
        this, nullptr);
    header_.append(menu_);
    content_.append(header_);

    buildChip(stackChip_);
    buildChip(hostChip_);
    content_.append(badges_);

    iconAndTitle(openAgent_, "bubble.left.fill", "Open Agent");
    a11y::setLabel(openAgent_, "Open Agent");
    PrimaryButtonStyle{false, false}.apply(openAgent_);
    openAgent_.set_hexpand(true);
    openAgent_.signal_clicked().connect([this] { run(actions_.openAgent); });
    actionsRow_.append(openAgent_);
    vscode_.set_child(*SymbolIcon::image("chevron.left.forwardslash.chevron.right", 15));
    IconButtonStyle{30, 15}.apply(vscode_);
    vscode_.set_tooltip_text("Open in VS Code");
    a11y::setLabel(vscode_, "Open in VS Code");
    vscode_.set_valign(Gtk::Align::CENTER);
    vscode_.signal_clicked().connect([this] {
        if (item_ && actions_.openInVSCode) actions_.openInVSCode(item_);
    });
    actionsRow_.append(vscode_);
    content_.append(actionsRow_);

    status_.add_css_class("qv-site-card-status");
    status_.set_xalign(0);
    status_.set_wrap(true);
    status_.set_visible(false);
    content_.append(status_);

    card_ = std::make_unique<CommandCard>(content_, 16);
    frame_.set_child(*card_);
    activeMark_.add_css_class("qv-site-active-mark");
    // Only the width is fixed. The height follows the card less the two margins: a card 200 high
    // gets a mark of 200 - 12 - 12 = 176.
    activeMark_.set_size_request(3, -1);
    activeMark_.set_halign(Gtk::Align::START);
    activeMark_.set_valign(Gtk::Align::FILL);
    activeMark_.set_margin_top(12);
    activeMark_.set_margin_bottom(12);
    // The mark lies on top of the card, so without this it would catch clicks meant for what is
    // beneath it.
    activeMark_.set_can_target(false);
    activeMark_.set_visible(false);
    frame_.add_overlay(activeMark_);
    append(frame_);
}

SiteCard::~SiteCard() {
    // Both handlers hold a plain `this` and must not run once the card is gone. The thumbnails are
    // told last, while the card they are given is still a whole object.
    unbindLater_.disconnect();
    itemChanged_.disconnect();
    thumbnails_.hide(*this);
}

// Stacks the preview from the bottom up: picture, loading cover, failed cover, address bar,
// border. Overlays are drawn in the order they are added, so moving a block changes what covers
// what. None of these layers takes pointer events, which leaves the whole area to previewButton_.
void SiteCard::buildPreview() {
    previewButton_.add_css_class("qv-site-preview-button");
    previewButton_.set_has_frame(false);
    previewButton_.signal_clicked().connect([this] { run(actions_.openPreview); });

    // Lets the picture be smaller than its image; otherwise a large snapshot would force the card
    // to grow. COVER then fills the area and crops what sticks out.
    picture_.set_can_shrink(true);
    picture_.set_content_fit(Gtk::ContentFit::COVER);
    picture_.set_can_target(false);
    // The page's likeness says nothing the button around it does not: the button is named
    // after the site's preview.
    a11y::decorative(picture_);
    webHost_.set_child(picture_);
    webHost_.set_can_target(false);
    previewLayers_.set_child(webHost_);
    previewLayers_.add_css_class("qv-site-preview");
    previewLayers_.set_overflow(Gtk::Overflow::HIDDEN);

    loadingCover_.add_css_class("qv-site-preview-loading");
    spinner_.set_halign(Gtk::Align::CENTER);
    spinner_.set_valign(Gtk::Align::CENTER);
    spinner_.set_hexpand(true);
    // The card's page can load again while a screen reader is on it (another snapshot).
    a11y::setLabel(spinner_, "Loading the page's preview");
    loadingCover_.append(spinner_);
    loadingCover_.set_can_target(false);
    previewLayers_.add_overlay(loadingCover_);

    failedCover_.add_css_class("qv-site-preview-failed");
    failedCover_.set_valign(Gtk::Align::FILL);
    failedCover_.set_can_target(false);
    failedCover_.set_visible(false);
    previewLayers_.add_overlay(failedCover_);

    bar_.add_css_class("qv-site-preview-bar");
    bar_.set_valign(Gtk::Align::END);
    bar_.append(*SymbolIcon::image("lock.fill", 11));
    hostLabel_.set_ellipsize(Pango::EllipsizeMode::END);
    hostLabel_.set_single_line_mode(true);
    hostLabel_.set_xalign(0);
    // The host takes the spare width, which pushes "Open Preview" and its arrow to the far end; a
    // host too long for the space is cut with an ellipsis.
    hostLabel_.set_hexpand(true);
    bar_.append(hostLabel_);
    bar_.append(label("Open Preview", {}));
    bar_.append(*SymbolIcon::image("arrow.up.right", 11));
    bar_.set_can_target(false);
    previewLayers_.add_overlay(bar_);

    previewBorder_.add_css_class("qv-site-preview-border");
    previewBorder_.set_can_target(false);
    previewLayers_.add_overlay(previewBorder_);

    previewAspect_.setChild(&previewLayers_);
    previewButton_.set_child(previewAspect_);
    content_.append(previewButton_);
}

void SiteCard::buildFailedCover() {
    // renderPreview() calls this on each pass that finds a failed page, so the flag keeps a second
    // icon and text from being appended.
    if (failedCoverBuilt_) return;
    failedCoverBuilt_ = true;
    auto* failedInner = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::VERTICAL, 8);
    failedInner->set_valign(Gtk::Align::CENTER);
    failedInner->set_vexpand(true);
    failedInner->append(*SymbolIcon::image("exclamationmark.icloud", 22));
    failedInner->append(
        label("Preview unavailable", {.classes = {"qv-site-preview-failed-title"}}));
    failedInner->append(
        label("Open the full preview to try again", {.classes = {"qv-site-preview-failed-hint"}}));
    failedCover_.append(*failedInner);
}

void SiteCard::buildPlaceholder() {
    // Called on each pass without a URL. A second run would not only double the widgets but
    // connect the click twice, opening the deployment settings two times per click.
    if (placeholderBuilt_) return;
    placeholderBuilt_ = true;
    placeholder_.add_css_class("qv-site-preview-placeholder");
    auto* inner = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::VERTICAL, 8);
    inner->set_valign(Gtk::Align::CENTER);
    inner->set_halign(Gtk::Align::CENTER);
    inner->set_vexpand(true);
    inner->append(*SymbolIcon::image("globe.badge.chevron.backward", 22));
    inner->append(
        label("Add a live URL to show a preview", {.classes = {"qv-site-placeholder-title"}}));
    deploymentLink_.set_label("Deployment Settings…");
    deploymentLink_.set_has_frame(false);
    deploymentLink_.add_css_class("qv-link-button");
    deploymentLink_.set_halign(Gtk::Align::CENTER);
    deploymentLink_.signal_clicked().connect([this] { run(actions_.showDeployment); });
    inner->append(deploymentLink_);
    placeholder_.append(*inner);
}

void SiteCard::bind(const Glib::RefPtr<SiteItem>& item) {
    // A pending unbind means the card still holds its last item. If the same item comes back,
    // cancelling is enough: the change signal stayed connected, so the card is up to date and its
    // page is kept. With another item, the unbind that was put off is done now, before the new one
    // is attached.
    if (unbindLater_.connected()) {
        unbindLater_.disconnect();
        if (item && item == item_) return;
        unbind();
    }
    // Without a pending unbind, the old item may still be attached here. Its signal is cut so that
    // it cannot redraw a card that now shows another site; renderPreview() compares the keys and
    // lets go of the old page.
    itemChanged_.disconnect();
    item_ = item;
    if (item_) itemChanged_ = item_->signalChanged().connect([this] { render(); });
    render();
}

// Drops the state but leaves the widgets as they were, since the next bind() with an item draws
// over them. It also cancels a pending idle call, so a direct call is not followed by a second one
// that could clear a newer binding.
void SiteCard::unbind() {
    unbindLater_.disconnect();
    itemChanged_.disconnect();
    item_.reset();
    key_.reset();
    inView_ = false;
    thumbnails_.hide(*this);
}

void SiteCard::unbindSoon() {
    // One idle call is enough however often this is asked for.
    if (unbindLater_.connected()) return;
    unbindLater_ = Glib::signal_idle().connect([this] {
        unbind();
        // Returning false removes the idle handler after its single run.
        return false;
    });
}

void SiteCard::setInView(bool inView) {
    // Repeated reports of the same state cost nothing. Without an item, renderPreview() returns at
    // once and only the flag is kept.
    if (inView == inView_) return;
    inView_ = inView;
    renderPreview();
}

// Takes the name without the group prefix: "delete", not "card.delete".
void SiteCard::activateMenuItem(const std::string& name) { menuActions_->activate_action(name); }

bool SiteCard::showsPlaceholder() const { return placeholderAspect_.get_visible(); }

std::string SiteCard::statusText() const {
    return status_.get_visible() ? std::string(status_.get_text()) : std::string();
}

bool SiteCard::showsActiveMark() const { return activeMark_.get_visible(); }

void SiteCard::run(const std::function<void(const SiteWorkspace&)>& action) {
    // Copied first: the action may change the stored sites and with them this card's item.
    if (!item_ || !action) return;
    const SiteWorkspace site = item_->site();
    action(site);
}

void SiteCard::render() {
    if (!item_) return;
    const SiteWorkspace& site = item_->site();
    const AdaptiveColor accent = SiteAccent::accentColor(site);

    name_.set_text(site_card_rules::shownName(site.name));
    repository_.set_text(site_card_rules::repositoryText(site));
    // Rebinding happens on every scroll and search: widgets are made only when what they show
    // cannot be changed in place.
    const std::string symbol(stackSymbol(site.techStack));
    if (!stackSymbol_ || symbol != shownStackSymbol_) {
        // The old widget leaves its box while it still exists; the assignment that follows
        // destroys it.
        if (stackSymbol_) symbolBox_.remove(*stackSymbol_);
        stackSymbol_ = std::make_unique<TintedSymbol>(symbol, 18, accent);
        symbolBox_.append(*stackSymbol_);
        shownStackSymbol_ = symbol;
    } else {
        stackSymbol_->setTint(accent);
    }

    if (item_->isActive()) {
        // The badge gets its colour when it is made, so a new accent needs a new badge. Going
        // inactive only hides it: a card that turns active again with the same accent shows the
        // one it has.
        if (!activeBadge_ || activeBadgeTint_ != accent) {
            if (activeBadge_) titleLine_.remove(*activeBadge_);
            activeBadge_ =
                std::make_unique<Badge>("Active", "checkmark.circle.fill", accent, std::nullopt);
            activeBadge_->set_valign(Gtk::Align::CENTER);
            titleLine_.append(*activeBadge_);
            activeBadgeTint_ = accent;
        }
        activeBadge_->set_visible(true);
    } else if (activeBadge_) {
        activeBadge_->set_visible(false);
    }
    activeMark_.set_visible(item_->isActive());

    setChip(stackChip_, stackSymbol(site.techStack), rawValue(site.techStack));
    setChip(hostChip_, hostSymbol(site.deployment), rawValue(site.deployment));

    const auto& status = item_->vscodeStatus();
    status_.set_visible(status.has_value());
    status_.set_text(text::forDisplay(status.value_or("")));

    // Comes last and applies to every redraw, so a change of the item's URL reaches the preview
    // through the same signal as a change of name.
    renderPreview();
}

void SiteCard::buildChip(Chip& chip) {
    chip.box.add_css_class("qv-site-chip");
    chip.box.set_valign(Gtk::Align::CENTER);
    chip.image = SymbolIcon::image("globe", 10);
    chip.box.append(*chip.image);
    chip.box.append(chip.label);
    badges_.append(chip.box);
}

void SiteCard::setChip(Chip& chip, std::string_view symbol, std::string_view text) {
    // The text alone decides whether anything changed, the symbol is not compared. That works as
    // long as each text goes with one symbol; render() takes both from the same field of the site.
    if (chip.label.get_text().raw() == text) return;
    chip.label.set_text(std::string(text));
    symbol::show(*chip.image, SymbolIcon::iconName(symbol));
}

void SiteCard::renderPreview() {
    if (!item_) return;
    const SiteWorkspace& site = item_->site();
    const auto url = site_card_rules::previewURL(site);
    // Exactly one of the two shows: the preview with a URL, the placeholder without.
    previewButton_.set_visible(url.has_value());
    placeholderAspect_.set_visible(!url.has_value());
    if (!url) {
        buildPlaceholder();
        // With the URL gone there is no page to keep. Clearing key_ also means that a URL added
        // later starts afresh, with no old key to compare.
        key_.reset();
        thumbnails_.hide(*this);
        spinner_.stop();
        return;
    }
    const std::string help = site_card_rules::previewHelp(site);
    previewButton_.set_tooltip_text(help);
    a11y::setLabel(previewButton_, help);
    hostLabel_.set_text(site_card_rules::previewHostText(*url));

    const SiteThumbnails::Key key{site.id, *url};
    // Another address (or another site, after recycling) gives up the old page at once.
    if (key_ && *key_ != key) thumbnails_.hide(*this);
    // Stored only after the comparison, which needs the previous key.
    key_ = key;
    // Only a card in view starts loading its page.
    if (inView_) {
        thumbnails_.show(*this, key);
    } else {
        // Out of view the card keeps its key and still reads state and picture below, so it goes
        // on showing whatever is held for its page.
        thumbnails_.leaveView(*this);
    }
    // Read after the calls above, so that a change they make to the state is drawn in this same
    // pass.
    shownState_ = thumbnails_.state(key);
    auto picture = thumbnails_.picture(key);
    // An empty picture clears the image, so a recycled card does not go on showing the previous
    // site's page.
    picture_.set_paintable(picture);
    const bool loading = shownState_ == SiteCardPreviewState::Loading;
    loadingCover_.set_visible(loading);
    const bool failed = shownState_ == SiteCardPreviewState::Failed;
    if (failed) buildFailedCover();
    failedCover_.set_visible(failed);
    // A loading card out of view keeps its cover but not the animation, which nobody would see;
    // setInView(true) comes back through here and starts it if the page is still loading.
    if (loading && inView_) {
        spinner_.start();
    } else {
        spinner_.stop();
    }
}

}  // namespace qv
