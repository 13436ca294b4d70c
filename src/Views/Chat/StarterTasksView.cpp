/*
 * Builds the idle screen as an intro row above a grid of task cards. The labels, section and grid
 * are made once in the constructor, while rebuild discards and recreates the illustration, badges,
 * row layout and cards. It runs at construction, when the controller reports a change of active
 * site, and when a new pane width alters the column count or the wide flag. A clicked card emits
 * its task through taskChosen_, and the view itself does nothing further with it.
 */
#include "Views/Chat/StarterTasksView.h"

#include <gtk/gtk.h>
#include <sigc++/adaptors/track_obj.h>

#include <algorithm>

#include "Controllers/Chat/ChatChanges.h"
#include "Controllers/Chat/ChatController.h"
#include "Controllers/Sites/SiteSymbols.h"
#include "DesignSystem/Components/Accessible.h"
#include "DesignSystem/Components/Badge.h"
#include "DesignSystem/Components/BrandIllustration.h"
#include "DesignSystem/Components/IconTile.h"
#include "DesignSystem/Components/Labels.h"
#include "DesignSystem/Components/QVAppear.h"
#include "DesignSystem/Components/SymbolIcon.h"
#include "Views/Chat/RowLayout.h"

namespace qv {

// The width class and the recommendation are fixed at construction, so the view makes new cards
// when they change. The template is copied, which keeps task() valid after the list it came from
// is gone.
SmartTaskCard::SmartTaskCard(const AgentTemplate& task, bool wide, bool recommended)
    : task_(task), recommended_(recommended) {
    add_css_class("qv-task-card");
    auto* body = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::VERTICAL, 5);
    body->set_valign(Gtk::Align::START);
    // The width is left to the grid, and the height is only a minimum, so larger text can still
    // make the card taller.
    set_size_request(-1, wide ? 112 : 100);

    auto* top = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::HORIZONTAL, 8);
    auto* tile = Gtk::make_managed<IconTile>(task.icon, task.accent, 28);
    tile->set_size_request(28, 28);
    tile->set_halign(Gtk::Align::START);
    top->append(*tile);
    // The spacer takes the free width and pushes the badge to the far edge, leaving the tile at
    // the start.
    auto* spacer = Gtk::make_managed<Gtk::Box>();
    spacer->set_hexpand(true);
    top->append(*spacer);
    if (recommended) {
        auto& badge = label("Recommended", {.classes = {"qv-recommended-badge", "qv-type-tag"}});
        badge.set_valign(Gtk::Align::START);
        top->append(badge);
    }
    body->append(*top);

    // Both follow the cell's width; the text never widens the card.
    body->append(label(task.title, {.classes = {"qv-text-primary", "qv-type-heading"},
                                    .xalign = 0,
                                    .ellipsize = Pango::EllipsizeMode::END,
                                    .singleLine = true,
                                    .widthChars = 1,
                                    .maxWidthChars = 1,
                                    .hexpand = true}));
    body->append(label(task.subtitle, {.classes = {"qv-text-secondary", "qv-type-detail"},
                                       .wrap = Pango::WrapMode::WORD_CHAR,
                                       .xalign = 0,
                                       .ellipsize = Pango::EllipsizeMode::END,
                                       .lines = wide ? 3 : 2,
                                       .widthChars = 1,
                                       .maxWidthChars = 1,
                                       .hexpand = true}));

    set_child(*body);
    // The button holds a box of several widgets instead of a single text, so its accessible name
    // and description are set explicitly.
    const std::string name = "Starter task: " + task.title;
    const std::string hint = task.subtitle + " Fills the message field for editing.";
    a11y::setLabel(*this, name);
    a11y::setDescription(*this, hint);
}

StarterTasksView::StarterTasksView(std::shared_ptr<ChatController> controller)
    : Gtk::Box(Gtk::Orientation::VERTICAL), controller_(std::move(controller)) {
    add_css_class("qv-idle-screen");
    set_hexpand(true);

    introTitle_.set_text("What would you like to improve?");
    introTitle_.set_xalign(0);
    introTitle_.set_wrap(true);
    introTitle_.add_css_class("qv-text-primary");
    introTitle_.add_css_class("qv-intro-title");
    introMessage_.set_text(
        "Describe the outcome in plain language. The agent will inspect your repository, propose "
        "a plan, and wait for your approval before editing.");
    introMessage_.set_xalign(0);
    introMessage_.set_wrap(true);
    introMessage_.set_max_width_chars(90);
    introMessage_.add_css_class("qv-text-secondary");
    introMessage_.add_css_class("qv-intro-message");
    introMessage_.add_css_class("qv-type-intro");
    introText_.append(introTitle_);
    introText_.append(introMessage_);
    // RowLayout gives its main piece the full row height, so the texts are centred by their own
    // alignment; centreSides moves only the side pieces.
    introText_.set_valign(Gtk::Align::CENTER);
    introText_.set_hexpand(true);

    auto* sparkles = SymbolIcon::image("sparkles", 11);
    sparkles->add_css_class("qv-tint-violet");
    auto* spacer = Gtk::make_managed<Gtk::Box>();
    spacer->set_hexpand(true);
    spacer->set_size_request(8, -1);
    sectionHeader_.append(*sparkles);
    sectionHeader_.append(
        label("Suggested improvements", {.classes = {"qv-text-secondary", "qv-type-subheading"}}));
    sectionHeader_.append(*spacer);
    sectionHeader_.append(label("Click to prefill the message",
                                {.classes = {"qv-text-tertiary", "qv-type-footnote"}}));
    a11y::setLabel(grid_, "Suggested improvements");
    // Cards get equal widths whatever their text, and the tallest card sets the height of each
    // row.
    grid_.set_column_homogeneous(true);
    grid_.set_row_homogeneous(true);
    grid_.set_column_spacing(12);
    grid_.set_row_spacing(12);
    section_.append(sectionHeader_);
    section_.append(grid_);

    // The content belongs to its appear wrapper, so it goes with it whichever is destroyed first.
    auto* content = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::VERTICAL, 24);
    content->append(intro_);
    content->append(section_);
    append(*qvAppear(*content, 0));

    siteChanged_ =
        controller_->signalChanged().connect(ChatChanges{.activeSite = [this] { rebuild(); }});
    // No pane width is known yet, so this first build uses the defaults, narrow with one column,
    // until setPaneWidth says otherwise.
    rebuild();
}

StarterTasksView::~StarterTasksView() {
    // The handler holds a bare pointer to this view, and the shared controller may outlive it, so
    // a later site change must not reach it.
    siteChanged_.disconnect();
    while (Gtk::Widget* child = intro_.get_first_child()) intro_.remove(*child);
    // The row goes while the illustration, texts and badges it points to still exist, since it
    // unparents them as it is destroyed.
    introRow_.reset();
}

std::optional<SiteWorkspace> StarterTasksView::site() const { return controller_->activeSite(); }

void StarterTasksView::setPaneWidth(double width) {
    if (built_ && width == width_) return;
    const bool wide = StarterTasks::isWide(width);
    const int columns = StarterTasks::columns(width);
    width_ = width;
    // Dragging a window edge changes the width many times; only a change in layout is worth new
    // widgets, which would also drop keyboard focus from a card.
    if (built_ && wide == wide_ && columns == columns_) return;
    wide_ = wide;
    columns_ = columns;
    rebuild();
}

// Pointers taken earlier from cards() are dangling after this, because removing a managed card
// from the grid destroys it.
void StarterTasksView::rebuild() {
    built_ = true;
    const std::optional<SiteWorkspace> active = site();

    while (Gtk::Widget* child = intro_.get_first_child()) intro_.remove(*child);
    // This must come before the illustration and badges are replaced: the row keeps raw pointers
    // to them and reads those when it lets go.
    introRow_.reset();
    illustration_ = std::make_unique<BrandIllustration>(wide_ ? 56 : 48);
    illustration_->set_valign(Gtk::Align::CENTER);
    // The title label survives rebuilds, so the class for the other width is taken off first;
    // otherwise both would apply after a switch.
    introTitle_.remove_css_class(wide_ ? "qv-type-title" : "qv-type-display");
    introTitle_.add_css_class(wide_ ? "qv-type-display" : "qv-type-title");
    intro_.set_size_request(-1, wide_ ? 88 : 72);
    badges_.reset();
    if (wide_ && active) {
        badges_ = std::make_unique<Gtk::Box>(Gtk::Orientation::VERTICAL, 5);
        badges_->set_valign(Gtk::Align::CENTER);
        // This margin adds to the row's spacing of 14, leaving 26 between the texts and the
        // badges.
        badges_->set_margin_start(12);
        const AdaptiveColor tint = Theme::adaptive(Theme::tertiaryText);
        const AdaptiveColor surface = Theme::adaptive(Theme::secondarySurface);
        auto* stack =
            Gtk::make_managed<Badge>(std::string(rawValue(active->techStack)),
                                     std::string(stackSymbol(active->techStack)), tint, surface);
        auto* host =
            Gtk::make_managed<Badge>(std::string(rawValue(active->deployment)),
                                     std::string("arrow.up.forward.square"), tint, surface);
        stack->set_halign(Gtk::Align::END);
        host->set_halign(Gtk::Align::END);
        badges_->append(*stack);
        badges_->append(*host);
    }
    // The illustration, the texts (which wrap as the width allows) and the site's badges.
    RowLayout::Options options;
    options.spacing = 14;
    options.centreSides = true;
    // The row does not own these pieces; the members do. Without badges the pointer is null, so
    // the row reserves neither width nor gap and the texts extend to the end. At width 800, an
    // illustration of 56 and badges of 92 with their margin leave the texts 624.
    introRow_ =
        std::make_unique<RowLayout>(illustration_.get(), introText_, badges_.get(), options);
    introRow_->set_valign(Gtk::Align::CENTER);
    introRow_->set_vexpand(true);
    intro_.append(*introRow_);

    while (Gtk::Widget* child = grid_.get_first_child()) grid_.remove(*child);
    cards_.clear();
    // At least one column keeps the division below valid. With 3 columns, the card at index 4
    // lands in column 1 of row 1, both counted from 0.
    const int columns = std::max(columns_, 1);
    for (const AgentTemplate& task : StarterTasks::ordered(active)) {
        auto* card = Gtk::make_managed<SmartTaskCard>(task, wide_,
                                                      StarterTasks::isRecommended(task, active));
        // The handler reads the card's own copy of the task, since the loop's reference ends with
        // the iteration. Tracking this view disconnects the handler if the view is destroyed
        // before the card.
        card->signal_clicked().connect(
            sigc::track_obj([this, card] { taskChosen_.emit(card->task()); }, *this));
        const int index = static_cast<int>(cards_.size());
        grid_.attach(*card, index % columns, index / columns);
        cards_.push_back(card);
    }
}

}  // namespace qv
