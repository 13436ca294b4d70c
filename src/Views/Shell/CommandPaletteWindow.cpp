#include "Views/Shell/CommandPaletteWindow.h"

#include <gtkmm/adjustment.h>
#include <gtkmm/eventcontrollerkey.h>
#include <gtkmm/image.h>
#include <gtkmm/separator.h>

#include <algorithm>

#include "Controllers/Shell/Commands.h"
#include "DesignSystem/Components/Accessible.h"
#include "DesignSystem/Components/Labels.h"
#include "DesignSystem/Components/SymbolIcon.h"

namespace qv {

namespace {

// The keys of the command an entry runs, as the table gives them, in the desktop's wording.
std::string keysOf(const CommandPaletteModel::Action& action) {
    const commands::CommandSpec* spec = commands::find(action.command.name);
    if (spec == nullptr || spec->accel.empty()) return {};
    guint key = 0;
    GdkModifierType modifiers{};
    if (!gtk_accelerator_parse(std::string(spec->accel).c_str(), &key, &modifiers)) return {};
    gchar* label = gtk_accelerator_get_label(key, modifiers);
    std::string text = label != nullptr ? label : "";
    g_free(label);
    return text;
}

}  // namespace

CommandPaletteWindow::CommandPaletteWindow(CommandPaletteModel model, CommandRunner run)
    : model_(std::move(model)), run_(std::move(run)) {
    set_title("Command Palette");
    set_modal(true);
    set_resizable(false);
    set_default_size(kWidth, -1);
    add_css_class("qv-palette");
    // The search field is its heading: no title bar of the window manager's over it.
    titlebar_.set_visible(false);
    set_titlebar(titlebar_);
    add_css_class("qv-sheet-frame");

    searchRow_.add_css_class("qv-palette-search");
    Gtk::Image* glass = SymbolIcon::image("magnifyingglass", 15);
    glass->add_css_class("dim-label");
    searchRow_.append(*glass);
    entry_.set_placeholder_text("Type a command or site\u2026");
    entry_.set_has_frame(false);
    entry_.set_hexpand(true);
    a11y::setLabel(entry_, "Type a command or site\u2026");
    entry_.add_css_class("title-3");
    searchRow_.append(entry_);
    column_.append(searchRow_);
    column_.append(*Gtk::make_managed<Gtk::Separator>(Gtk::Orientation::HORIZONTAL));

    list_.add_css_class("qv-palette-list");
    empty_.set_text("No matches");
    empty_.add_css_class("qv-palette-empty");
    empty_.set_margin_top(24);
    empty_.set_margin_bottom(24);
    list_.append(empty_);
    buildRows();
    scroller_.set_policy(Gtk::PolicyType::NEVER, Gtk::PolicyType::AUTOMATIC);
    scroller_.set_child(list_);
    column_.append(scroller_);
    set_child(column_);

    entry_.signal_changed().connect([this] {
        model_.setQuery(entry_.get_text());
        refresh();
    });
    entry_.signal_activate().connect([this] { runCursor(); });

    // Capture phase: the entry would otherwise move the focus on Up and Down.
    auto keys = Gtk::EventControllerKey::create();
    keys->set_propagation_phase(Gtk::PropagationPhase::CAPTURE);
    keys->signal_key_pressed().connect(
        [this](guint key, guint, Gdk::ModifierType state) {
            switch (key) {
                case GDK_KEY_Up:
                case GDK_KEY_KP_Up:
                    model_.move(-1);
                    showCursor();
                    return true;
                case GDK_KEY_Down:
                case GDK_KEY_KP_Down:
                    model_.move(1);
                    showCursor();
                    return true;
                case GDK_KEY_Return:
                case GDK_KEY_KP_Enter:
                    runCursor();
                    return true;
                case GDK_KEY_Escape:
                    close();
                    return true;
                case GDK_KEY_w:
                case GDK_KEY_W:
                    if ((state & Gdk::ModifierType::CONTROL_MASK) !=
                        Gdk::ModifierType::CONTROL_MASK) {
                        return false;
                    }
                    close();
                    return true;
                default:
                    return false;
            }
        },
        false);
    add_controller(keys);

    refresh();
    signal_map().connect([this] { entry_.grab_focus(); });
}

void CommandPaletteWindow::buildRows() {
    const auto& actions = model_.actions();
    for (size_t i = 0; i < actions.size(); ++i) {
        const auto& action = actions[i];
        auto* button = Gtk::make_managed<Gtk::Button>();
        button->add_css_class("qv-palette-row");
        auto* content = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::HORIZONTAL, 12);
        auto* tile = Gtk::make_managed<Gtk::Box>();
        tile->add_css_class("qv-palette-tile");
        tile->set_size_request(30, 30);
        tile->set_valign(Gtk::Align::CENTER);
        // The glyph fills the tile to centre itself; the tile keeps its 30 points, so that
        // every title starts at the same place.
        tile->set_hexpand(false);
        tile->set_halign(Gtk::Align::START);
        Gtk::Image* symbol = SymbolIcon::image(action.symbol, 14);
        symbol->set_hexpand(true);
        symbol->set_halign(Gtk::Align::CENTER);
        tile->append(*symbol);
        content->append(*tile);
        auto* texts = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::VERTICAL, 1);
        texts->set_valign(Gtk::Align::CENTER);
        texts->set_hexpand(true);
        // Site names are outside text: plain text, never markup.
        texts->append(label(action.title, {.classes = {"qv-type-control-small"},
                                           .xalign = 0,
                                           .ellipsize = Pango::EllipsizeMode::END}));
        texts->append(label(action.subtitle, {.classes = {"qv-palette-subtitle", "qv-type-caption"},
                                              .xalign = 0,
                                              .ellipsize = Pango::EllipsizeMode::END}));
        content->append(*texts);
        keys_.push_back(nullptr);
        if (const std::string keys = keysOf(action); !keys.empty()) {
            Gtk::Label& shortcut = label(keys, {.classes = {"qv-palette-keys", "qv-type-caption"}});
            shortcut.set_valign(Gtk::Align::CENTER);
            content->append(shortcut);
            keys_.back() = &shortcut;
        }
        Gtk::Image* mark = SymbolIcon::image("return.left", 10);
        mark->add_css_class("qv-palette-return");
        mark->set_visible(false);
        content->append(*mark);
        button->set_child(*content);
        a11y::setLabel(*button, action.title);
        a11y::setDescription(*button, action.subtitle);
        // A click runs that row at once; the highlight does not move first.
        button->signal_clicked().connect([this, i] { run(model_.actions()[i]); });
        list_.append(*button);
        rows_.push_back(button);
        returnMarks_.push_back(mark);
    }
}

int CommandPaletteWindow::listHeight() const { return static_cast<int>(model_.listHeight()); }

void CommandPaletteWindow::refresh() {
    for (size_t i = 0; i < rows_.size(); ++i) rows_[i]->set_visible(model_.matches(i));
    empty_.set_visible(model_.visible().empty());
    const int height = listHeight();
    // Unbounded first, so that the new minimum never exceeds the old maximum.
    scroller_.set_max_content_height(-1);
    scroller_.set_min_content_height(height);
    scroller_.set_max_content_height(height);
    // The cursor's row may now sit elsewhere in the list even when it is the same row, so it is
    // highlighted and scrolled to afresh.
    clearHighlight();
    showCursor();
}

void CommandPaletteWindow::clearHighlight() {
    if (highlighted_ < rows_.size()) {
        rows_[highlighted_]->remove_css_class("qv-selected");
        returnMarks_[highlighted_]->set_visible(false);
        a11y::setSelected(*rows_[highlighted_], false);
    }
    highlighted_ = SIZE_MAX;
}

void CommandPaletteWindow::showCursor() {
    const auto& visible = model_.visible();
    const size_t index = model_.cursor() < visible.size() ? visible[model_.cursor()] : SIZE_MAX;
    if (index == highlighted_) return;
    clearHighlight();
    highlighted_ = index;
    if (index < rows_.size()) {
        rows_[index]->add_css_class("qv-selected");
        returnMarks_[index]->set_visible(true);
        a11y::setSelected(*rows_[index], true);
        scrollToCursor();
    }
}

void CommandPaletteWindow::scrollToCursor() {
    // The rows have one height, so the row's place follows from its position in the list.
    const double rowY = 8 + static_cast<double>(model_.cursor()) * CommandPaletteModel::kRowHeight;
    auto adjustment = scroller_.get_vadjustment();
    const double page = adjustment->get_page_size();
    const double target = rowY + CommandPaletteModel::kRowHeight / 2 - page / 2;
    adjustment->set_value(
        std::clamp(target, adjustment->get_lower(),
                   std::max(adjustment->get_lower(), adjustment->get_upper() - page)));
}

void CommandPaletteWindow::runCursor() {
    if (const auto* action = model_.current()) run(*action);
}

void CommandPaletteWindow::run(const CommandPaletteModel::Action& action) {
    if (ran_) return;
    ran_ = true;
    // A command of the application's opens a window of its own, so the palette closes first;
    // every other entry does its work first. Closing can destroy this window: what runs
    // afterwards uses copies only.
    const commands::Invocation invocation = action.command;
    const CommandRunner run = run_;
    const commands::CommandSpec* spec = commands::find(invocation.name);
    if (spec != nullptr && spec->scope == commands::Scope::App) {
        close();
        if (run) run(invocation);
        return;
    }
    if (run) run(invocation);
    close();
}

}  // namespace qv
