/*
 * Builds the details column for one commit in a single pass, all in the constructor. It stacks a
 * heading with the close button, the message, and one labelled block for each name and value pair
 * in details_. The widgets are filled from the arguments and never updated, so another commit or
 * branch needs a new object. The close button gets no handler here; the owner connects one through
 * closeButton().
 */
#include "Views/History/CommitDetails.h"

#include <gtk/gtk.h>
#include <gtkmm/box.h>
#include <gtkmm/label.h>

#include "Controllers/History/CommitDates.h"
#include "DesignSystem/Components/Accessible.h"
#include "DesignSystem/Components/ButtonStyles.h"
#include "DesignSystem/Components/Labels.h"
#include "DesignSystem/Components/LongText.h"
#include "DesignSystem/Components/SymbolIcon.h"

namespace qv {

CommitDetails::CommitDetails(const CommitEntry& commit,
                             const std::optional<SiteWorkspace>& workspace)
    : message_(commit.message) {
    add_css_class("qv-commit-details");
    // With no horizontal scrolling the texts have to fit the column's width, so the labels wrap
    // with WORD_CHAR, which may break inside a long word.
    set_policy(Gtk::PolicyType::NEVER, Gtk::PolicyType::AUTOMATIC);
    auto* column = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::VERTICAL, 24);
    column->set_margin(16);

    auto* heading = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::VERTICAL, 8);
    auto* titleRow = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::HORIZONTAL, 6);
    titleRow->append(*SymbolIcon::image("arrow.triangle.branch", 13));
    auto& title = textLabel("Commit details", {"qv-headline"}, Pango::WrapMode::WORD_CHAR);
    title.set_hexpand(true);
    titleRow->append(title);
    close_.set_child(*SymbolIcon::image("xmark", 11));
    IconButtonStyle{22, 11}.apply(close_);
    close_.set_tooltip_text("Close details");
    a11y::setLabel(close_, "Close details");
    titleRow->append(close_);
    heading->append(*titleRow);
    // Anyone who can push writes this text, at any length.
    auto* message = Gtk::make_managed<LongText>();
    message->addLabelClass("qv-commit-message");
    message->setText(commit.message);
    heading->append(*message);
    column->append(*heading);

    // The order here is both the order on screen and the one details() returns. The branch comes
    // from the workspace, since it is not read from the commit.
    details_ = {
        {"Author", commit.author},
        {"Date", commit_dates::completeDateTime(commit.date)},
        {"Branch", workspace ? workspace->gitBranch : std::string("Unknown")},
        {"Full hash", commit.sha},
    };
    for (const auto& [name, value] : details_) {
        auto* detail = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::VERTICAL, 4);
        detail->append(
            textLabel(name, {"qv-caption", "qv-detail-label"}, Pango::WrapMode::WORD_CHAR));
        // The font is chosen by the label text, so renaming either label in details_ without
        // changing it here loses the monospaced value.
        const bool monospaced = name == "Branch" || name == "Full hash";
        auto* shown = Gtk::make_managed<LongText>();
        for (const char* cssClass : {"qv-callout", "qv-text-primary"}) {
            shown->addLabelClass(cssClass);
        }
        if (monospaced) shown->addLabelClass("qv-monospace");
        shown->setText(value);
        detail->append(*shown);
        column->append(*detail);
    }
    // The list request returns no per-file figures; the details end with what it does return
    // rather than with a note about what it lacks.
    set_child(*column);
}

}  // namespace qv
