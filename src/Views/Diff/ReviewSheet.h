#pragma once

#include <gtkmm/box.h>
#include <gtkmm/builder.h>
#include <gtkmm/button.h>
#include <gtkmm/label.h>
#include <gtkmm/scrolledwindow.h>
#include <gtkmm/separator.h>
#include <gtkmm/spinner.h>
#include <gtkmm/togglebutton.h>

#include <memory>

#include "Controllers/Diff/ReviewController.h"
#include "Views/Shared/Sheet.h"

namespace qv {

class DiffTextView;

// The review sheet of one staged change: what it does to the file, its risk, its diff in a
// unified or a side-by-side layout, the host's deployment note, and Close (the change stays
// staged), Discard or Approve & Commit. Closes itself when the review is over.
class ReviewSheet : public Sheet {
public:
    static constexpr const char* kLayout = "ReviewSheet.ui";

    // Built by layout::make<ReviewSheet>(controller).
    ReviewSheet(BaseObjectType* cobject, const Glib::RefPtr<Gtk::Builder>& builder,
                std::shared_ptr<ReviewController> controller);
    ~ReviewSheet() override;

    const std::shared_ptr<ReviewController>& controller() const { return controller_; }
    Gtk::ToggleButton& unifiedToggle() { return unified_; }
    Gtk::ToggleButton& sideBySideToggle() { return sideBySide_; }
    Gtk::Button& closeButton() { return closeButton_; }
    Gtk::Button& discardButton() { return discard_; }
    Gtk::Button& approveButton() { return approve_; }
    Glib::ustring addedText() const { return added_.get_text(); }
    Glib::ustring removedText() const { return removed_.get_text(); }
    Glib::ustring deploymentNote() const { return note_.get_text(); }
    bool showsDeploymentNote() const { return note_.get_visible(); }
    bool showsRiskBanner() const { return banner_ != nullptr; }
    Glib::ustring kindText() const;
    // The text views on screen: one for the unified layout, two side by side.
    std::vector<DiffTextView*> textViews();

private:
    void buildHeader();
    void buildRiskBanner();
    // The agent replaced the change under review: header, findings and diff follow it.
    void renderChange();
    void renderDiff();
    void layOutColumns();
    void layOutUnified();
    // Cells of a visual line in one of `share` columns before the views have their width.
    int estimatedColumns(int share) const;
    void renderCommitting();

    static constexpr int kSheetWidth = 720;
    static constexpr int kEstimatedCellWidth = 7;

    std::shared_ptr<ReviewController> controller_;
    sigc::connection changed_;
    sigc::connection finished_;

    Gtk::Label kind_;
    Gtk::Box& header_;
    Gtk::Widget* tile_ = nullptr;
    Gtk::Label& path_;
    Gtk::Box& badges_;
    Gtk::Separator& headerRule_;
    Gtk::Label& added_;
    Gtk::Label& removed_;
    std::unique_ptr<Gtk::Box> banner_;
    Gtk::ToggleButton& unified_;
    Gtk::ToggleButton& sideBySide_;
    Gtk::ScrolledWindow& diffArea_;
    std::unique_ptr<DiffTextView> unifiedView_;
    std::unique_ptr<Gtk::Box> columns_;
    std::unique_ptr<DiffTextView> leftView_;
    std::unique_ptr<DiffTextView> rightView_;
    Gtk::Label& note_;
    Gtk::Button& closeButton_;
    Gtk::Button& discard_;
    Gtk::Button& approve_;
    Gtk::Box& approveLabel_;
    Gtk::Spinner& approving_;
};

}  // namespace qv
