#pragma once

#include <adwaita.h>
#include <giomm/simpleactiongroup.h>
#include <gtkmm/box.h>
#include <gtkmm/builder.h>
#include <gtkmm/button.h>
#include <gtkmm/image.h>
#include <gtkmm/label.h>

#include <functional>
#include <memory>
#include <string>

#include "Controllers/Preview/DebugBriefController.h"
#include "Views/Shared/Sheet.h"
#include "Views/Shared/WindowSlot.h"

namespace qv {

class Badge;
class BriefFooterRow;
class ScoreRing;

// The debug brief: captures the active site's page once when it shows, then shows the score,
// the errors, failed requests, audit and injection findings and the site's context, and hands
// the brief to an editor, a coding agent in a terminal, the clipboard or the application's agent.
class DebugBriefSheet : public Sheet {
public:
    using SendToAgent = std::function<void(const std::string& prompt)>;

    static constexpr const char* kLayout = "DebugBriefSheet.ui";

    // Built by layout::make<DebugBriefSheet>(controller, onSendToAgent). `onSendToAgent` gets the
    // in-app prompt and decides what happens next (the sheet stays open).
    DebugBriefSheet(BaseObjectType* cobject, const Glib::RefPtr<Gtk::Builder>& builder,
                    std::shared_ptr<DebugBriefController> controller, SendToAgent onSendToAgent);
    ~DebugBriefSheet() override;

    DebugBriefController& controller() { return *controller_; }

    // For tests and the gallery.
    ScoreRing& ring() { return *ring_; }
    Glib::ustring subtitle() const { return subtitle_.get_text(); }
    bool showsAllClear() const;
    BriefFooterRow& footer() { return *footer_; }
    Gtk::Box& content() { return content_; }
    Glib::ustring statusText() const { return status_.get_text(); }
    bool showsStatus() const { return statusRow_.get_visible(); }
    AdwMessageDialog* terminalAlert() { return ADW_MESSAGE_DIALOG(alert_.gobj()); }

private:
    void changed(DebugBriefController::Property property);
    void render();
    void renderMenus();
    void renderStatus();
    void renderAlert();
    void sendToAgent();

    std::shared_ptr<DebugBriefController> controller_;
    SendToAgent onSendToAgent_;
    ScoreRing* ring_ = nullptr;
    Gtk::Label& subtitle_;
    Gtk::Label& captured_;
    Gtk::Box& badgeSlot_;
    Gtk::Button& close_;
    Gtk::Box& content_;
    Gtk::Box& statusRow_;
    Gtk::Label& status_;
    BriefFooterRow* footer_ = nullptr;
    Glib::RefPtr<Gio::SimpleActionGroup> actions_;
    WindowSlot alert_;
    sigc::connection connection_;
};

}  // namespace qv
