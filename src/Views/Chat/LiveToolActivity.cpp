/*
 * Draws tool events as a card of collapsible categories and updates it in place. setEvents() takes
 * the complete list, not a difference: it groups the events, drops categories that have gone,
 * creates or moves the others into order, and hands each group to Group::update(), which reuses
 * its lines by position. The expanders and rows are owned by this code rather than by GTK, so each
 * is removed from its parent before it is destroyed. The card's spinner runs while any event runs,
 * a category's while that category has one running.
 */
#include "Views/Chat/LiveToolActivity.h"

#include <gtk/gtk.h>

#include <algorithm>

#include "Controllers/Chat/ToolActivityGroup.h"
#include "DesignSystem/Components/Accessible.h"
#include "DesignSystem/Components/Labels.h"
#include "DesignSystem/Components/SymbolDrawing.h"
#include "DesignSystem/Components/SymbolIcon.h"
#include "DesignSystem/TextPieces.h"
#include "DesignSystem/Theme.h"
#include "Views/Chat/RowLayout.h"

namespace qv {

namespace {

// What a line's status symbol says to a screen reader, which cannot see its colour.
const char* statusName(ToolEvent::Status status) {
    switch (status) {
        case ToolEvent::Status::Running:
            return "Running";
        case ToolEvent::Status::Success:
            return "Done";
        case ToolEvent::Status::Failure:
            return "Failed";
    }
    // The switch covers all three statuses; this serves only a value outside them.
    return "Running";
}

// Tokens without a class of their own here fall back to violet.
std::string tintClass(ThemeToken token) {
    switch (token) {
        case ThemeToken::Danger:
            return "qv-tint-danger";
        case ThemeToken::Warning:
            return "qv-tint-warning";
        case ThemeToken::Success:
            return "qv-tint-success";
        default:
            return "qv-tint-violet";
    }
}

// A widget keeps its CSS classes from one update to the next, so an earlier danger, warning or
// success tint is cleared before the new one is added.
void setTint(Gtk::Widget& widget, ThemeToken token) {
    for (const char* cls : {"qv-tint-danger", "qv-tint-warning", "qv-tint-success"}) {
        widget.remove_css_class(cls);
    }
    widget.add_css_class(tintClass(token));
}

}  // namespace

// One category's row: a header inside an expander, over one line per event. The widgets are plain
// members that GTK points to, so a Group must stay at one address; the card's map holds it through
// a unique_ptr.
struct LiveToolActivity::Group {
    Gtk::Expander expander;
    Gtk::Box label{Gtk::Orientation::HORIZONTAL, 6};
    Gtk::Image* icon = nullptr;
    Gtk::Label title;
    Gtk::Label summary;
    Gtk::Box spacer;
    Gtk::Spinner spinner;
    Gtk::Box lines{Gtk::Orientation::VERTICAL, 5};
    // `row` is owned here; `icon` and `text` are borrowed pointers to the widgets it lays out,
    // kept so that update() can change them.
    struct Line {
        Gtk::Image* icon = nullptr;
        Gtk::Label* text = nullptr;
        std::unique_ptr<RowLayout> row;
    };
    std::vector<Line> rows;

    // Sets only what stays fixed for a category. Summary text, tint, spinner state and lines are
    // left to update(), which setEvents() calls right after construction.
    explicit Group(const ToolActivityGroup& group) {
        icon = SymbolIcon::image(group.icon, 14);
        title.set_text(group.title);
        title.add_css_class("qv-activity-group-title");
        summary.add_css_class("qv-activity-group-summary");
        summary.set_ellipsize(Pango::EllipsizeMode::END);
        // An empty box that takes the spare width and so pushes the spinner to the far end.
        spacer.set_hexpand(true);
        spinner.add_css_class("qv-mini-spinner");
        label.append(*icon);
        label.append(title);
        label.append(summary);
        label.append(spacer);
        label.append(spinner);
        expander.set_label_widget(label);
        expander.set_expanded(false);
        lines.set_margin_start(22);
        lines.set_margin_top(4);
        expander.set_child(lines);
        expander.add_css_class("qv-activity-group");
    }

    // Members are destroyed in reverse order, so the lines and the header would go before the
    // expander that still holds them. Everything is therefore unparented first, from the inside
    // out.
    ~Group() {
        for (auto& line : rows) lines.remove(*line.row);
        rows.clear();
        expander.unset_child();
        // The C call is used because clearing the label needs a null, which the gtkmm setter,
        // taking a reference, cannot express.
        gtk_expander_set_label_widget(expander.gobj(), nullptr);
    }

    // Lines belong to positions, not to events, so each one is rewritten in full. Going from 3
    // lines to 5 events adds two lines; going from 5 to 2 removes the last three.
    void update(const ToolActivityGroup& group) {
        summary.set_text(group.summary());
        // The header is a widget, not a text, so the expander has no name of its own.
        a11y::setLabel(expander, group.title + ", " + group.summary());
        setTint(*icon, group.tint());
        spinner.set_visible(group.hasRunning());
        spinner.set_spinning(group.hasRunning());
        while (rows.size() > group.events.size()) {
            lines.remove(*rows.back().row);
            rows.pop_back();
        }
        for (std::size_t i = 0; i < group.events.size(); ++i) {
            const ToolEvent& event = group.events[i];
            // At most one line is missing at this point in each pass, so `rows[i]` exists after
            // this block. A new line starts without text and is filled by the same code that
            // refreshes an old one.
            if (i >= rows.size()) {
                Line line;
                line.icon = SymbolIcon::image(ToolActivityGroup::statusIcon(event), 12,
                                              statusName(event.status));
                line.text = &qv::label({}, {.classes = {"qv-activity-line"},
                                            .wrap = Pango::WrapMode::WORD_CHAR,
                                            .xalign = 0,
                                            .ellipsize = Pango::EllipsizeMode::END,
                                            .lines = 2});
                RowLayout::Options options;
                options.spacing = 6;
                options.centreSides = true;
                line.row = std::make_unique<RowLayout>(line.icon, *line.text, nullptr, options);
                lines.append(*line.row);
                rows.push_back(std::move(line));
            }
            // Taken after the push_back above, which may move the vector's elements.
            Line& line = rows[i];
            Gtk::Widget& row = *line.row;
            Gtk::Image* image = line.icon;
            Gtk::Label* text = line.text;
            symbol::show(*image, SymbolIcon::iconName(ToolActivityGroup::statusIcon(event)));
            a11y::setLabel(*image, statusName(event.status));
            setTint(*image, ToolActivityGroup::statusTint(event.status));
            // A clamped label shows no more than the start of a long summary.
            text->set_text(TextPieces::lead(event.summary));
            // The class has to be removed as well as added, because this line may have shown a
            // failed event before.
            if (event.status == ToolEvent::Status::Failure) {
                row.add_css_class("qv-failed");
            } else {
                row.remove_css_class("qv-failed");
            }
        }
    }
};

// The header must be in the card before setEvents() runs, since the first category is inserted
// after it.
LiveToolActivity::LiveToolActivity(const std::vector<ToolEvent>& events)
    : Gtk::Box(Gtk::Orientation::VERTICAL, 6) {
    add_css_class("qv-activity-card");
    auto* sparkles = SymbolIcon::image("sparkles", 12);
    sparkles->add_css_class("qv-tint-violet");
    title_.set_text("Agent activity");
    title_.add_css_class("qv-activity-title");
    spacer_.set_hexpand(true);
    spinner_.add_css_class("qv-mini-spinner");
    header_.append(*sparkles);
    header_.append(title_);
    header_.append(spacer_);
    header_.append(spinner_);
    append(header_);
    a11y::setLabel(*this, "Agent activity");
    setEvents(events);
}

LiveToolActivity::~LiveToolActivity() {
    // A managed card is finalized after GTK has taken its children away.
    for (auto& [id, group] : groups_) {
        // The expander has to leave the card before clearing the map destroys it; without a parent
        // there is nothing to remove.
        if (group->expander.get_parent()) remove(group->expander);
    }
    groups_.clear();
}

// An unchanged list returns early, but only if there are rows. An empty list given to a new card
// equals the empty `events_`, yet still has to get through to hide the spinner.
void LiveToolActivity::setEvents(const std::vector<ToolEvent>& events) {
    if (events == events_ && !groups_.empty()) return;
    events_ = events;
    bool running = false;
    for (const ToolEvent& event : events) {
        running = running || event.status == ToolEvent::Status::Running;
    }
    spinner_.set_visible(running);
    spinner_.set_spinning(running);

    const std::vector<ToolActivityGroup> groups = ToolActivityGroup::group(events);
    std::vector<std::string> order;
    for (const ToolActivityGroup& group : groups) order.push_back(group.id);
    // A category that has gone loses its row, so it comes back collapsed.
    for (auto it = groups_.begin(); it != groups_.end();) {
        if (std::find(order.begin(), order.end(), it->first) == order.end()) {
            remove(it->second->expander);
            it = groups_.erase(it);
        } else {
            ++it;
        }
    }
    // `previous` walks down the card, and each category belongs directly after it. With A and C
    // shown and A, B, C wanted, A stays, B is inserted after A, and C already follows B, so
    // nothing is moved.
    Gtk::Widget* previous = &header_;
    for (const ToolActivityGroup& group : groups) {
        auto it = groups_.find(group.id);
        if (it == groups_.end()) {
            it = groups_.emplace(group.id, std::make_unique<Group>(group)).first;
            insert_child_after(it->second->expander, *previous);
        } else if (it->second->expander.get_prev_sibling() != previous) {
            reorder_child_after(it->second->expander, *previous);
        }
        it->second->update(group);
        previous = &it->second->expander;
    }
    // The map sorts by id, so the order on screen is kept separately.
    order_ = std::move(order);
}

std::vector<std::string> LiveToolActivity::groupIDs() const { return order_; }

// The pointer is borrowed and lasts until the category disappears from the events or the card is
// destroyed. An unknown id gives null.
Gtk::Expander* LiveToolActivity::groupRow(const std::string& id) {
    auto it = groups_.find(id);
    return it == groups_.end() ? nullptr : &it->second->expander;
}

Glib::ustring LiveToolActivity::groupSummary(const std::string& id) const {
    auto it = groups_.find(id);
    return it == groups_.end() ? Glib::ustring() : it->second->summary.get_text();
}

}  // namespace qv
