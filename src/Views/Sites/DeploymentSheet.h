#pragma once

#include <gtkmm/box.h>
#include <gtkmm/builder.h>
#include <gtkmm/button.h>
#include <gtkmm/label.h>
#include <gtkmm/passwordentry.h>
#include <gtkmm/spinner.h>

#include <memory>

#include "Controllers/Sites/DeploymentController.h"
#include "Views/Shared/Sheet.h"

namespace qv {

// How one site deploys: its host, the hook field for hosts that rebuild on a hook (or why no hook
// is needed), and "Trigger Deploy" with the outcome as a banner. A trigger keeps running when the
// sheet closes.
class DeploymentSheet : public Sheet {
public:
    static constexpr const char* kLayout = "DeploymentSheet.ui";

    // Built by layout::make<DeploymentSheet>(controller).
    DeploymentSheet(BaseObjectType* cobject, const Glib::RefPtr<Gtk::Builder>& builder,
                    std::shared_ptr<DeploymentController> controller);
    ~DeploymentSheet() override;

    DeploymentController& controller() { return *controller_; }

    bool showsHookForm() const { return hookForm_.get_visible(); }
    std::string noteText() const { return note_.get_visible() ? note_.get_text() : ""; }
    // The banner's text, empty while none shows; `bannerIsSuccess` tells its style.
    std::string bannerText() const { return banner_.get_visible() ? bannerText_.get_text() : ""; }
    bool bannerIsSuccess() const { return banner_.has_css_class("qv-banner-success"); }
    std::string hookProblemText() const {
        return hookProblem_.get_visible() ? hookProblem_.get_text() : "";
    }

    Gtk::PasswordEntry& hookField() { return hook_; }
    Gtk::Button& saveHookButton() { return saveHook_; }
    Gtk::Button& triggerButton() { return trigger_; }
    Gtk::Button& closeButton() { return close_; }

private:
    void render();

    std::shared_ptr<DeploymentController> controller_;
    bool rendering_ = false;

    Gtk::Box& hookForm_;
    Gtk::PasswordEntry& hook_;
    Gtk::Label& hookProblem_;
    Gtk::Button& saveHook_;
    Gtk::Label& note_;
    Gtk::Box& banner_;
    Gtk::Box& bannerIcon_;
    Gtk::Label& bannerText_;
    Gtk::Button& close_;
    Gtk::Button& trigger_;
    Gtk::Box& triggerLabel_;
    Gtk::Spinner& spinner_;
    sigc::connection changes_;
};

}  // namespace qv
