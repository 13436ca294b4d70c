/*
 * Draws one recyclable list cell that can be a day header or a commit row. The constructor builds
 * both parts once, and render() shows one of them and fills it from the bound item. bind()
 * attaches an item and listens to its change signal, so a new selection redraws the cell without a
 * new bind, and unbind() lets go of both. A click hands the bound commit to the callback given at
 * construction.
 */
#include "Views/History/HistoryRow.h"

#include <gtk/gtk.h>

#include "Controllers/History/HistoryRules.h"
#include "Controllers/RelativeAge.h"
#include "DesignSystem/Components/Accessible.h"
#include "DesignSystem/Components/SymbolIcon.h"
#include "DesignSystem/TextPieces.h"

namespace qv {

namespace {
constexpr int kRowHeight = 50;
}

HistoryRow::HistoryRow(std::function<void(const CommitEntry&)> onClick)
    : Gtk::Box(Gtk::Orientation::VERTICAL), onClick_(std::move(onClick)) {
    add_css_class("qv-history-cell");
    header_.set_xalign(0);
    header_.set_size_request(-1, 24);
    header_.add_css_class("qv-history-day");
    append(header_);

    auto* content = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::HORIZONTAL, 12);
    content->set_margin_start(12);
    content->set_margin_end(12);
    icon_.set_size_request(18, -1);
    icon_.set_halign(Gtk::Align::CENTER);
    icon_.set_valign(Gtk::Align::CENTER);
    auto* branchIcon = SymbolIcon::image("arrow.triangle.branch", 13);
    icon_.set_hexpand(false);
    branchIcon->set_halign(Gtk::Align::CENTER);
    icon_.append(*branchIcon);
    icon_.add_css_class("qv-history-row-icon");
    content->append(icon_);

    auto* texts = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::VERTICAL, 2);
    texts->set_valign(Gtk::Align::CENTER);
    texts->set_hexpand(true);
    title_.set_xalign(0);
    title_.set_single_line_mode(true);
    title_.set_ellipsize(Pango::EllipsizeMode::END);
    title_.add_css_class("qv-history-row-title");
    texts->append(title_);
    auto* meta = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::HORIZONTAL, 5);
    meta->add_css_class("qv-history-row-meta");
    for (Gtk::Label* part : {&author_, &firstDot_, &branchLabel_, &secondDot_, &age_}) {
        part->set_single_line_mode(true);
        meta->append(*part);
    }
    author_.set_ellipsize(Pango::EllipsizeMode::END);
    firstDot_.set_text("·");
    secondDot_.set_text("·");
    branchLabel_.add_css_class("qv-monospace");
    texts->append(*meta);
    content->append(*texts);

    sha_.add_css_class("qv-sha-chip");
    sha_.set_valign(Gtk::Align::CENTER);
    content->append(sha_);
    auto* chevron = SymbolIcon::image("chevron.right", 10);
    chevron->add_css_class("qv-history-row-chevron");
    content->append(*chevron);

    row_.set_child(*content);
    row_.set_has_frame(false);
    row_.add_css_class("qv-history-row");
    row_.set_size_request(-1, kRowHeight);
    // The handler looks up item_ at the time of the click, because the same button serves many
    // commits as the cell is recycled.
    row_.signal_clicked().connect([this] {
        if (item_ && !item_->isHeader() && onClick_) onClick_(item_->entry());
    });
    commit_.append(row_);
    // The line starts where the texts do: 12 of margin, 18 of icon and 12 of spacing make 42.
    divider_.set_margin_start(42);
    divider_.add_css_class("qv-history-divider");
    commit_.append(divider_);
    commit_.add_css_class("qv-history-card-row");
    append(commit_);
}

// An item can outlive the cell, and its signal holds a lambda with this pointer, so the connection
// must end here.
HistoryRow::~HistoryRow() { changed_.disconnect(); }

// The old connection goes first, or a recycled cell would still redraw for its former item. The
// argument may refer to this row's own item_, as when the view binds again for a new branch, so
// calling unbind() before the assignment would empty it. A null item leaves the widgets as they
// were.
void HistoryRow::bind(const Glib::RefPtr<HistoryRowItem>& item, const std::string& branch) {
    changed_.disconnect();
    item_ = item;
    branch_ = branch;
    if (item_) changed_ = item_->signalChanged().connect([this] { render(); });
    render();
}

void HistoryRow::unbind() {
    changed_.disconnect();
    item_.reset();
}

// Joins the visible parts with single spaces. Without a branch, render() hides the label and its
// dot, so author, one dot and age remain.
std::string HistoryRow::meta() const {
    std::string out;
    for (const Gtk::Label* part : {&author_, &firstDot_, &branchLabel_, &secondDot_, &age_}) {
        if (!part->get_visible()) continue;
        if (!out.empty()) out += " ";
        out += part->get_text();
    }
    return out;
}

// Sets the visibility of both parts on each run, since a recycled cell may have shown the other
// kind. A header returns early and leaves the old commit texts in the hidden part.
void HistoryRow::render() {
    if (!item_) return;
    const bool header = item_->isHeader();
    header_.set_visible(header);
    commit_.set_visible(!header);
    if (header) {
        header_.set_text(item_->dayLabel());
        header_.set_margin_top(item_->firstSection() ? 0 : 16);
        return;
    }
    const CommitEntry& commit = item_->entry();
    // One line shows no more than the start of a title that anyone who can push may write.
    title_.set_text(TextPieces::lead(history_rules::commitTitle(commit.message)));
    author_.set_text(commit.author);
    branchLabel_.set_text(branch_);
    branchLabel_.set_visible(!branch_.empty());
    secondDot_.set_visible(!branch_.empty());
    age_.set_text(relativeAge(commit.date, qv::now()));
    sha_.set_text(history_rules::shortSha(commit.sha));
    divider_.set_visible(!item_->lastInDay());

    // Each class is either added or removed, so nothing stays behind from the cell's previous
    // item. The selection is styled on the button, the rounding positions on the box around it.
    const std::pair<bool, const char*> classes[] = {{item_->firstInDay(), "qv-first"},
                                                    {item_->lastInDay(), "qv-last"},
                                                    {item_->selected(), "qv-selected"}};
    for (const auto& [on, name] : classes) {
        Gtk::Widget& target =
            std::string(name) == "qv-selected" ? static_cast<Gtk::Widget&>(row_) : commit_;
        if (on) {
            target.add_css_class(name);
        } else {
            target.remove_css_class(name);
        }
    }
    // Only the selected row carries the selected state; the others carry none at all.
    if (item_->selected()) {
        a11y::setSelected(row_, true);
    } else {
        a11y::clearSelected(row_);
    }
    const std::string name = title_.get_text() + ", " + commit.author + ", " + sha_.get_text();
    a11y::setLabel(row_, name);
}

}  // namespace qv
