/*
 * Draws the agent's activity as a fixed header above a scrolling list of sections. The constructor
 * builds the lasting widgets, and update() then sets the header's badge or spinner and rebuilds
 * the sections from the events and changes it is given. ExecutionRail decides what belongs where;
 * the code here turns its answers into widgets. The changes behind the file rows are kept in a
 * member, so that a later click can emit the right one through signalReview().
 */
#include "Views/Chat/AgentExecutionRail.h"

#include <gtk/gtk.h>
#include <gtkmm/separator.h>

#include "Controllers/Chat/ExecutionRail.h"
#include "Controllers/Diff/ChangeReview.h"
#include "DesignSystem/Components/Accessible.h"
#include "DesignSystem/Components/Labels.h"
#include "DesignSystem/Components/SymbolIcon.h"
#include "DesignSystem/TextPieces.h"
#include "Platform/Core/Text.h"
#include "Views/Chat/RowLayout.h"

namespace qv {

namespace {

// Builds one line for an event: a status icon and a summary of at most three lines. The row is a
// managed widget, so the container it is appended to takes ownership.
Gtk::Widget* eventRow(const ToolEvent& event) {
    Gtk::Widget* icon = nullptr;
    // Every status has to assign an icon, since the pointer is used right after the switch; a new
    // status needs a case of its own.
    switch (event.status) {
        case ToolEvent::Status::Running: {
            auto* spinner = Gtk::make_managed<Gtk::Spinner>();
            spinner->set_spinning(true);
            spinner->add_css_class("qv-mini-spinner");
            icon = spinner;
            break;
        }
        case ToolEvent::Status::Success:
            icon = SymbolIcon::image("checkmark.circle.fill", 11, "Done");
            icon->add_css_class("qv-tint-success");
            break;
        case ToolEvent::Status::Failure:
            icon = SymbolIcon::image("xmark.circle.fill", 11, "Failed");
            icon->add_css_class("qv-tint-danger");
            break;
    }
    // The spinner and the 11-pixel symbols get the same 14 by 14 minimum, so summaries line up
    // whatever the status. Top alignment keeps the icon beside the first line of a wrapped
    // summary.
    icon->set_size_request(14, 14);
    icon->set_valign(Gtk::Align::START);
    const char* tone =
        event.status == ToolEvent::Status::Failure ? "qv-rail-failed" : "qv-rail-summary";
    // A clamped label shows no more than the start of a long summary.
    auto& summary = label(TextPieces::lead(event.summary), {.classes = {tone, "qv-type-detail"},
                                                            .wrap = Pango::WrapMode::WORD_CHAR,
                                                            .xalign = 0,
                                                            .ellipsize = Pango::EllipsizeMode::END,
                                                            .lines = 3});
    RowLayout::Options options;
    options.spacing = 7;
    auto* row = Gtk::make_managed<RowLayout>(icon, summary, nullptr, options);
    row->add_css_class("qv-rail-event");
    return row;
}

}  // namespace

AgentExecutionRail::AgentExecutionRail() : Gtk::Box(Gtk::Orientation::VERTICAL) {
    add_css_class("qv-execution-rail");
    a11y::setLabel(*this, "Agent execution activity");
    auto* sparkles = SymbolIcon::image("sparkles", 12);
    sparkles->add_css_class("qv-tint-accent");
    header_.append(*sparkles);
    title_.set_text("Activity");
    title_.add_css_class("qv-rail-title");
    title_.add_css_class("qv-type-heading");
    header_.append(title_);
    // The empty box takes up the spare width and so pushes the badge and spinner to the right
    // edge; its 8-pixel minimum keeps them off the title on a narrow rail.
    spacer_.set_hexpand(true);
    spacer_.set_size_request(8, -1);
    header_.append(spacer_);
    badge_.add_css_class("qv-rail-badge");
    badge_.set_valign(Gtk::Align::CENTER);
    badge_.add_css_class("qv-type-label");
    header_.append(badge_);
    progress_.add_css_class("qv-mini-spinner");
    header_.append(progress_);
    header_.set_size_request(-1, 40);
    header_.add_css_class("qv-rail-header");
    append(header_);
    append(*Gtk::make_managed<Gtk::Separator>());
    sections_.add_css_class("qv-rail-sections");
    scroller_.set_child(sections_);
    // There is no sideways scrolling, so the labels inside must wrap or shorten to fit the width.
    scroller_.set_policy(Gtk::PolicyType::NEVER, Gtk::PolicyType::AUTOMATIC);
    scroller_.set_vexpand(true);
    append(scroller_);
    // Drawing an idle, empty state sets the badge's and the spinner's visibility before the first
    // real update.
    update({}, {}, AgentState::Idle);
}

// Adds a titled box at the end of the list and returns it for the caller to fill. The order of
// calls is thus the order on screen. The heading is remembered by a plain pointer that is valid
// only until the next rebuild.
Gtk::Box* AgentExecutionRail::section(const std::string& title) {
    auto* box = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::VERTICAL, 7);
    auto& heading = label(Glib::ustring(title).uppercase(),
                          {.classes = {"qv-rail-section-title", "qv-type-tag"}, .xalign = 0});
    box->append(heading);
    sections_.append(*box);
    sectionTitles_.push_back(&heading);
    return box;
}

void AgentExecutionRail::update(const std::vector<ToolEvent>& events,
                                const std::vector<PendingChange>& changes, AgentState state) {
    // Badge and spinner exclude each other, and each case sets the visibility of both because the
    // previous update may have left either showing. The spinner is also stopped when hidden, so it
    // does not animate unseen.
    switch (ExecutionRail::trailing(changes, state)) {
        case ExecutionRail::Trailing::Badge: {
            badge_.set_text(std::to_string(changes.size()));
            a11y::setLabel(badge_, ExecutionRail::badgeLabel(changes.size()));
            badge_.set_visible(true);
            progress_.set_visible(false);
            progress_.set_spinning(false);
            break;
        }
        case ExecutionRail::Trailing::Progress:
            badge_.set_visible(false);
            progress_.set_visible(true);
            progress_.set_spinning(true);
            break;
        case ExecutionRail::Trailing::None:
            badge_.set_visible(false);
            progress_.set_visible(false);
            progress_.set_spinning(false);
            break;
    }

    while (Gtk::Widget* child = sections_.get_first_child()) sections_.remove(*child);
    // The widgets these pointers refer to have just been removed from their parent, so the lists
    // must be emptied before anything reads them again.
    sectionTitles_.clear();
    fileRows_.clear();
    // An empty group adds no section, so a heading never stands above nothing.
    if (const auto running = ExecutionRail::running(events); !running.empty()) {
        Gtk::Box* box = section("Current operation");
        for (const ToolEvent& event : running) box->append(*eventRow(event));
    }
    if (const auto finished = ExecutionRail::finished(events); !finished.empty()) {
        Gtk::Box* box = section("Completed");
        for (const ToolEvent& event : finished) box->append(*eventRow(event));
    }
    // Replaced before the rows are built, because each row refers to its change by position in
    // this list.
    files_ = ExecutionRail::touchedFiles(changes);
    if (!files_.empty()) {
        Gtk::Box* box = section("Files touched");
        for (std::size_t i = 0; i < files_.size(); ++i) {
            const PendingChange& change = files_[i];
            // A path on disk may hold any bytes, but GTK text must be UTF-8. Only this copy for
            // display is repaired; the change that a click emits keeps its own path.
            const std::string path = text::makeValidUtf8(change.path);
            auto* content = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::HORIZONTAL, 7);
            auto* icon = SymbolIcon::image(ChangeReview::categorySymbol(change.category()), 10);
            icon->add_css_class("qv-tint-accent");
            icon->set_size_request(14, -1);
            content->append(*icon);
            // The one-character minimum width lets a long path shrink instead of widening the
            // rail, and the cut in the middle keeps both the leading folders and the file name in
            // view.
            content->append(label(path, {.classes = {"qv-rail-summary", "qv-type-detail"},
                                         .xalign = 0,
                                         .ellipsize = Pango::EllipsizeMode::MIDDLE,
                                         .singleLine = true,
                                         .widthChars = 1,
                                         .hexpand = true}));
            if (!change.risks.empty()) {
                auto* warning = SymbolIcon::image("exclamationmark.triangle.fill", 9);
                warning->add_css_class("qv-tint-warning");
                content->append(*warning);
            }
            auto* row = Gtk::make_managed<Gtk::Button>();
            row->set_child(*content);
            row->add_css_class("qv-rail-file");
            row->set_tooltip_text("Review " + path);
            const std::string name = "Review " + path;
            a11y::setLabel(*row, name);
            // The handler keeps an index and not a reference, since the next update() replaces the
            // list. The bounds test covers a list that has become shorter.
            row->signal_clicked().connect([this, i] {
                if (i < files_.size()) review_.emit(files_[i]);
            });
            box->append(*row);
            fileRows_.push_back(row);
        }
    }
}

// Gives the headings as displayed, in upper case: "Files touched" comes back as "FILES TOUCHED".
std::vector<std::string> AgentExecutionRail::sectionTitles() const {
    std::vector<std::string> out;
    for (Gtk::Label* label : sectionTitles_) out.push_back(label->get_text());
    return out;
}

}  // namespace qv
