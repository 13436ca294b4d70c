#pragma once

#include <gtkmm/box.h>
#include <gtkmm/builder.h>
#include <gtkmm/button.h>
#include <gtkmm/label.h>

#include <sigc++/connection.h>

#include <memory>
#include <string>
#include <vector>

#include "Controllers/Preview/AuditController.h"
#include "Views/Shared/Sheet.h"

namespace qv {

class ScoreRing;

// The result of a site audit: the score ring, the counts per severity, one card per finding, and
// "Fix with AI" when something is worth fixing. It holds no state: the presenter gives it the
// findings (again, when they change) and decides what closing and fixing do.
class AuditSheet : public Sheet {
public:
    static constexpr const char* kLayout = "AuditSheet.ui";

    // Built by layout::make<AuditSheet>(controller).
    AuditSheet(BaseObjectType* cobject, const Glib::RefPtr<Gtk::Builder>& builder,
               std::shared_ptr<AuditController> controller);
    ~AuditSheet() override;

    AuditController& controller() { return *controller_; }

    // For tests and the gallery.
    ScoreRing& ring() { return *ring_; }
    Glib::ustring urlText() const { return url_.get_text(); }
    std::vector<std::string> badgeTexts() const { return badgeTexts_; }
    std::size_t rowCount() const { return rowCount_; }
    Gtk::Button& closeButton() { return close_; }
    // Null when nothing is worth fixing.
    Gtk::Button* fixButton() { return fix_.get_visible() ? &fix_ : nullptr; }

private:
    void render();

    std::shared_ptr<AuditController> controller_;
    sigc::connection changed_;
    ScoreRing* ring_ = nullptr;
    Gtk::Label& url_;
    Gtk::Box& badges_;
    Gtk::Box& rows_;
    Gtk::Button& close_;
    Gtk::Button& fix_;
    std::vector<std::string> badgeTexts_;
    std::size_t rowCount_ = 0;
};

}  // namespace qv
