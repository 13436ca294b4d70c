#pragma once

#include <gtkmm/box.h>
#include <gtkmm/button.h>
#include <gtkmm/image.h>
#include <gtkmm/label.h>
#include <gtkmm/scrolledwindow.h>
#include <sigc++/connection.h>

#include <memory>
#include <vector>

#include "Controllers/Chat/ChatController.h"

namespace qv {

// The amber strip above the composer: how many changes wait for review, one chip per change
// (a click opens its review), and "Approve All".
class PendingChangesBar : public Gtk::Box {
public:
    static constexpr int kChipsMaxWidth = 360;

    explicit PendingChangesBar(std::shared_ptr<ChatController> controller);
    ~PendingChangesBar() override;

    Glib::ustring countText() const { return count_.get_text(); }
    const std::vector<Gtk::Button*>& chips() const { return chips_; }
    Gtk::Button& approveAllButton() { return approveAll_; }
    // How many bounces have started; a short one can be over before a busy test looks.
    int bounces() const { return bounces_; }

private:
    void render();
    void bounce();

    std::shared_ptr<ChatController> controller_;
    sigc::connection controllerChanged_;
    sigc::connection bounceEnd_;
    Gtk::Image* icon_ = nullptr;
    int bounces_ = 0;
    Gtk::Label count_;
    Gtk::Box spacer_;
    Gtk::ScrolledWindow chipScroller_;
    Gtk::Box chipRow_{Gtk::Orientation::HORIZONTAL, 6};
    std::vector<Gtk::Button*> chips_;
    std::vector<Uuid> shownIDs_;
    Gtk::Button approveAll_;
    std::size_t lastCount_ = 0;
};

}  // namespace qv
