#pragma once

#include <gtkmm.h>

#include <memory>

#include "Controllers/Settings/AboutSettingsController.h"
#include "DesignSystem/Components/BrandIllustration.h"
#include "DesignSystem/Components/FormRow.h"
#include "Views/Settings/SettingsLineView.h"
#include "Views/Settings/SettingsPage.h"
#include "Views/Settings/SettingsSection.h"

namespace qv {

// The About tab: the application's name and version, the update feed, and the update checker's
// state with its buttons.
class AboutSettingsPage : public SettingsPage {
public:
    static constexpr const char* kLayout = "AboutSettingsPage.ui";

    // Built by layout::make<AboutSettingsPage>(controller).
    AboutSettingsPage(BaseObjectType* cobject, const Glib::RefPtr<Gtk::Builder>& builder,
                      std::shared_ptr<AboutSettingsController> controller);
    ~AboutSettingsPage() override;

    AboutSettingsController& controller() { return *controller_; }
    Gtk::Label& versionLabel() { return version_; }
    Gtk::Entry& feedField() { return feed_; }
    FormRow& feedRow() { return *feedRow_; }
    Gtk::Button& checkButton() { return check_; }
    SettingsLineView& feedNote() { return feedNote_; }
    SettingsLineView& stateLine() { return stateLine_; }
    Gtk::Box& releaseBlock() { return release_; }
    SettingsLineView& releaseNotes() { return releaseNotes_; }
    Gtk::Button& installButton() { return install_; }
    Gtk::Button& downloadButton() { return download_; }
    Gtk::ProgressBar& progress() { return progress_; }

private:
    void render();

    std::shared_ptr<AboutSettingsController> controller_;

    BrandIllustration mark_{64};
    Gtk::Label& version_;

    SettingsSection updates_;
    Gtk::Entry& feed_;
    Gtk::Button& check_;
    std::unique_ptr<FormRow> feedRow_;
    SettingsLineView feedNote_;
    SettingsLineView stateLine_;
    Gtk::Box& release_;
    SettingsLineView releaseLine_;
    SettingsLineView releaseNotes_;
    Gtk::Button& install_;
    Gtk::Button& download_;
    Gtk::ProgressBar& progress_;
    sigc::connection feedChanged_;
};

}  // namespace qv
