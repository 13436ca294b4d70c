/*
 * Builds one row from a commit: a symbol of fixed width, a column with the first line over the
 * byline, and the short id at the end. The texts are worked out once, from the commit and the time
 * passed in, so a row does not follow the clock; a later time needs a new row.
 */
#include "Views/CommandCenter/CommitRow.h"

#include "Controllers/CommandCenter/CommandCenterContent.h"

namespace qv {

CommitRow::CommitRow(const CommitEntry& commit, Date now)
    : Gtk::Box(Gtk::Orientation::HORIZONTAL, 12),
      symbol_("arrow.triangle.branch", 13, Theme::adaptive(Theme::tertiaryText)) {
    add_css_class("qv-cc-commit");
    symbol_.set_size_request(24, -1);
    symbol_.set_valign(Gtk::Align::CENTER);
    append(symbol_);

    firstLine_.set_use_markup(false);
    firstLine_.set_text(command_center_content::commitFirstLine(commit.message));
    firstLine_.set_single_line_mode(true);
    firstLine_.set_ellipsize(Pango::EllipsizeMode::END);
    firstLine_.set_xalign(0);
    firstLine_.add_css_class("qv-cc-commit-title");
    byline_.set_use_markup(false);
    byline_.set_text(command_center_content::commitByline(commit, now));
    byline_.set_ellipsize(Pango::EllipsizeMode::END);
    byline_.set_xalign(0);
    byline_.add_css_class("qv-cc-caption");
    byline_.add_css_class("qv-text-secondary");
    texts_.append(firstLine_);
    texts_.append(byline_);
    // Only this column expands, which keeps the id at the trailing edge.
    texts_.set_hexpand(true);
    texts_.set_valign(Gtk::Align::CENTER);
    append(texts_);

    sha_.set_use_markup(false);
    sha_.set_text(command_center_content::shortSha(commit.sha));
    sha_.set_valign(Gtk::Align::CENTER);
    sha_.add_css_class("qv-cc-sha");
    append(sha_);
}

}  // namespace qv
