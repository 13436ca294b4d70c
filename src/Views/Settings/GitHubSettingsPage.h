/*
 * Declares a page that pairs an account list with an add form and remembers what it last drew. The
 * list is compared with that memory to avoid needless rebuilding, and the optional lines are
 * created and dropped as the controller's state changes. Entries, buttons and boxes held by
 * reference come from the layout, while the sections and form rows around them belong to the page.
 */
#pragma once

#include <gtkmm.h>

#include <memory>
#include <vector>

#include "Controllers/Settings/GitHubAccountsController.h"
#include "DesignSystem/Components/FormRow.h"
#include "DesignSystem/Components/HelpButton.h"
#include "Views/Settings/SettingsLineView.h"
#include "Views/Settings/SettingsPage.h"
#include "Views/Settings/SettingsSection.h"

namespace qv {

// The GitHub tab: the stored accounts and the default token, and the form that adds an account
// from a verified token.
class GitHubSettingsPage : public SettingsPage {
public:
    static constexpr const char* kLayout = "GitHubSettingsPage.ui";

    // Built by layout::make<GitHubSettingsPage>(controller).
    GitHubSettingsPage(BaseObjectType* cobject, const Glib::RefPtr<Gtk::Builder>& builder,
                       std::shared_ptr<GitHubAccountsController> controller);
    ~GitHubSettingsPage() override;

    GitHubAccountsController& controller() { return *controller_; }
    SettingsSection& accountsSection() { return accounts_; }
    Gtk::Box& rowsBox() { return rows_; }
    Gtk::Entry& labelField() { return label_; }
    Gtk::PasswordEntry& tokenField() { return token_; }
    Gtk::Button& verifyButton() { return verify_; }
    // Null while there is no message.
    SettingsLineView* statusLine() { return status_.get(); }

private:
    void renderAccounts();
    void renderForm();

    std::shared_ptr<GitHubAccountsController> controller_;
    SettingsSection accounts_;
    SettingsSection add_;
    Gtk::Box& rows_;
    // Set only while the account list is empty; null otherwise.
    std::unique_ptr<SettingsLineView> empty_;
    std::vector<AccountRow> shownRows_;
    // Tells "nothing drawn yet" apart from "an empty list was drawn", which shownRows_ alone
    // cannot do.
    bool rowsShown_ = false;

    Gtk::Entry& label_;
    Gtk::PasswordEntry& token_;
    std::unique_ptr<FormRow> labelRow_;
    std::unique_ptr<FormRow> tokenRow_;
    SettingsRowDivider divider_;
    Gtk::Button& verify_;
    Gtk::Box& verifyLabel_;
    Gtk::Spinner& spinner_;
    std::unique_ptr<HelpButton> tokenHelp_;
    std::unique_ptr<SettingsLineView> status_;
    // Stored so the handlers can be blocked during programmatic clearing and disconnected in the
    // destructor.
    sigc::connection labelChanged_;
    sigc::connection tokenChanged_;
};

}  // namespace qv
