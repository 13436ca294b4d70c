#pragma once

#include <gtkmm/box.h>
#include <gtkmm/button.h>
#include <gtkmm/label.h>
#include <gtkmm/separator.h>

#include <functional>
#include <string>

#include "Views/History/HistoryRowItem.h"

namespace qv {

// A cell of the history's day list: either a day's header or one commit row of the day's card
// (icon, first line, author · branch · age, short hash, chevron), 50 points high. The list
// recycles cells, so a cell shows whatever item it is bound to.
class HistoryRow : public Gtk::Box {
public:
    explicit HistoryRow(std::function<void(const CommitEntry&)> onClick);
    ~HistoryRow() override;

    void bind(const Glib::RefPtr<HistoryRowItem>& item, const std::string& branch);
    void unbind();
    const Glib::RefPtr<HistoryRowItem>& item() const { return item_; }

    // What the row shows, for tests.
    std::string title() const { return title_.get_text(); }
    std::string meta() const;
    std::string shortSha() const { return sha_.get_text(); }
    Gtk::Button& button() { return row_; }

private:
    void render();

    std::function<void(const CommitEntry&)> onClick_;
    Glib::RefPtr<HistoryRowItem> item_;
    std::string branch_;
    sigc::connection changed_;

    Gtk::Label header_;
    Gtk::Box commit_{Gtk::Orientation::VERTICAL};
    Gtk::Button row_;
    Gtk::Box icon_;
    Gtk::Label title_;
    Gtk::Label author_;
    Gtk::Label firstDot_;
    Gtk::Label branchLabel_;
    Gtk::Label secondDot_;
    Gtk::Label age_;
    Gtk::Label sha_;
    Gtk::Separator divider_;
};

}  // namespace qv
