#include "Views/Chat/AgentExecutionRail.h"

#include <gtk/gtk.h>
#include <gtkmm/separator.h>

#include "Controllers/Chat/ExecutionRail.h"
#include "Controllers/Diff/ChangeReview.h"
#include "DesignSystem/Components/Accessible.h"
#include "DesignSystem/Components/SymbolIcon.h"
#include "DesignSystem/Components/Typography.h"
#include "DesignSystem/TextPieces.h"
#include "Platform/Core/Text.h"
#include "Views/Chat/RowLayout.h"

namespace qv {

namespace {

Gtk::Widget* eventRow(const ToolEvent& event) {
    Gtk::Widget* icon = nullptr;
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
    icon->set_size_request(14, 14);
    icon->set_valign(Gtk::Align::START);
    auto* summary = Gtk::make_managed<Gtk::Label>();
    // A clamped label shows no more than the start of a long summary.
    summary->set_text(TextPieces::lead(event.summary));
    summary->set_xalign(0);
    summary->set_wrap(true);
    summary->set_wrap_mode(Pango::WrapMode::WORD_CHAR);
    summary->set_lines(3);
    summary->set_ellipsize(Pango::EllipsizeMode::END);
    summary->add_css_class(event.status == ToolEvent::Status::Failure ? "qv-rail-failed"
                                                                      : "qv-rail-summary");
    Typography::apply(*summary, 12);
    RowLayout::Options options;
    options.spacing = 7;
    auto* row = Gtk::make_managed<RowLayout>(icon, *summary, nullptr, options);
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
    Typography::apply(title_, 13, FontWeight::Semibold);
    header_.append(title_);
    spacer_.set_hexpand(true);
    spacer_.set_size_request(8, -1);
    header_.append(spacer_);
    badge_.add_css_class("qv-rail-badge");
    badge_.set_valign(Gtk::Align::CENTER);
    Typography::apply(badge_, 11, FontWeight::Semibold);
    header_.append(badge_);
    progress_.add_css_class("qv-mini-spinner");
    header_.append(progress_);
    header_.set_size_request(-1, 40);
    header_.add_css_class("qv-rail-header");
    append(header_);
    append(*Gtk::make_managed<Gtk::Separator>());
    sections_.add_css_class("qv-rail-sections");
    scroller_.set_child(sections_);
    scroller_.set_policy(Gtk::PolicyType::NEVER, Gtk::PolicyType::AUTOMATIC);
    scroller_.set_vexpand(true);
    append(scroller_);
    update({}, {}, AgentState::Idle);
}

Gtk::Box* AgentExecutionRail::section(const std::string& title) {
    auto* box = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::VERTICAL, 7);
    auto* label = Gtk::make_managed<Gtk::Label>();
    label->set_text(Glib::ustring(title).uppercase());
    label->set_xalign(0);
    label->add_css_class("qv-rail-section-title");
    Typography::apply(*label, 10.5, FontWeight::Semibold);
    box->append(*label);
    sections_.append(*box);
    sectionTitles_.push_back(label);
    return box;
}

void AgentExecutionRail::update(const std::vector<ToolEvent>& events,
                                const std::vector<PendingChange>& changes, AgentState state) {
    switch (ExecutionRail::trailing(changes, state)) {
        case ExecutionRail::Trailing::Badge: {
            badge_.set_text(std::to_string(changes.size()));
            const std::string label = ExecutionRail::badgeLabel(changes.size());
            a11y::setLabel(badge_, label);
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
    sectionTitles_.clear();
    fileRows_.clear();
    if (const auto running = ExecutionRail::running(events); !running.empty()) {
        Gtk::Box* box = section("Current operation");
        for (const ToolEvent& event : running) box->append(*eventRow(event));
    }
    if (const auto finished = ExecutionRail::finished(events); !finished.empty()) {
        Gtk::Box* box = section("Completed");
        for (const ToolEvent& event : finished) box->append(*eventRow(event));
    }
    files_ = ExecutionRail::touchedFiles(changes);
    if (!files_.empty()) {
        Gtk::Box* box = section("Files touched");
        for (std::size_t i = 0; i < files_.size(); ++i) {
            const PendingChange& change = files_[i];
            const std::string path = text::makeValidUtf8(change.path);
            auto* content = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::HORIZONTAL, 7);
            auto* icon = SymbolIcon::image(ChangeReview::categorySymbol(change.category()), 10);
            icon->add_css_class("qv-tint-accent");
            icon->set_size_request(14, -1);
            content->append(*icon);
            auto* label = Gtk::make_managed<Gtk::Label>();
            label->set_text(path);
            label->set_xalign(0);
            label->set_ellipsize(Pango::EllipsizeMode::MIDDLE);
            label->set_single_line_mode(true);
            label->set_hexpand(true);
            label->set_width_chars(1);
            label->add_css_class("qv-rail-summary");
            Typography::apply(*label, 12);
            content->append(*label);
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
            row->signal_clicked().connect([this, i] {
                if (i < files_.size()) review_.emit(files_[i]);
            });
            box->append(*row);
            fileRows_.push_back(row);
        }
    }
}

std::vector<std::string> AgentExecutionRail::sectionTitles() const {
    std::vector<std::string> out;
    for (Gtk::Label* label : sectionTitles_) out.push_back(label->get_text());
    return out;
}

}  // namespace qv
