#pragma once

#include <gtkmm/box.h>
#include <gtkmm/builder.h>
#include <gtkmm/button.h>
#include <gtkmm/entry.h>
#include <gtkmm/label.h>
#include <gtkmm/linkbutton.h>
#include <gtkmm/listbox.h>
#include <gtkmm/passwordentry.h>
#include <gtkmm/scrolledwindow.h>
#include <gtkmm/spinner.h>
#include <gtkmm/textview.h>
#include <gtkmm/togglebutton.h>

#include <memory>
#include <vector>

#include "Controllers/Sites/AddSiteController.h"
#include "Views/Shared/Sheet.h"

namespace qv {

class ChoiceMenuButton;
class CommandCard;
class HelpButton;

// The sheet that connects a new site: the GitHub account, a repository picked from its list or
// typed by hand, the environment, an accent colour and the agent's defaults. It draws the
// controller's form and hands every edit to it; it closes itself on Cancel or once the site is
// added.
class AddSiteSheet : public Sheet {
public:
    static constexpr const char* kLayout = "AddSiteSheet.ui";

    // Built by layout::make<AddSiteSheet>(controller).
    AddSiteSheet(BaseObjectType* cobject, const Glib::RefPtr<Gtk::Builder>& builder,
                 std::shared_ptr<AddSiteController> controller);
    ~AddSiteSheet() override;

    AddSiteController& controller() { return *controller_; }

    // For tests and the gallery: the parts whose state the form decides.
    bool showsTokenBanner() const { return banner_.get_visible(); }
    Gtk::LinkButton& tokensPageLink() { return *tokensPage_; }
    const Gtk::Label& noAccountsNote() const { return noAccounts_; }
    bool showsAccountPicker() const;
    bool showsHookField() const { return hookBlock_.get_visible(); }
    bool showsRepositoryList() const { return listFrame_.get_visible(); }
    std::string listMessage() const;
    std::string problemsText() const { return problems_.get_text(); }
    std::vector<std::string> repoRowTitles() const;
    std::string hookHelpTitle() const;
    void pickRow(int index);

    ChoiceMenuButton& accountPicker() { return *accountPicker_; }
    ChoiceMenuButton& stackPicker() { return *stackPicker_; }
    ChoiceMenuButton& deploymentPicker() { return *deploymentPicker_; }
    Gtk::ToggleButton& sourceButton(AddSiteSource source);
    Gtk::Entry& nameField() { return name_; }
    Gtk::Entry& ownerField() { return owner_; }
    Gtk::Entry& repoField() { return repo_; }
    Gtk::Entry& branchField() { return branch_; }
    Gtk::Entry& liveURLField() { return liveURL_; }
    Gtk::PasswordEntry& hookField() { return hook_; }
    Gtk::TextView& rulesField() { return rules_; }
    // The rules editor's frame: 70 high whatever the text, which scrolls inside it.
    Gtk::ScrolledWindow& rulesFrame() { return rulesFrame_; }
    Gtk::Button& saveButton() { return save_; }
    Gtk::Button& cancelButton() { return cancel_; }
    Gtk::Button& refreshButton() { return refresh_; }
    Gtk::ToggleButton& accentChip(int index);  // -1 is "Auto"

private:
    void buildAccountBlock(const Glib::RefPtr<Gtk::Builder>& builder);
    void buildBanner(const Glib::RefPtr<Gtk::Builder>& builder);
    void buildSourceSwitch();
    void buildRepositoryBlock(const Glib::RefPtr<Gtk::Builder>& builder);
    void buildManualFields(const Glib::RefPtr<Gtk::Builder>& builder);
    void buildEnvironment(const Glib::RefPtr<Gtk::Builder>& builder);
    void buildAccent(const Glib::RefPtr<Gtk::Builder>& builder);
    void buildAgent(const Glib::RefPtr<Gtk::Builder>& builder);
    void buildFooter();
    void bindEntry(Gtk::Entry& entry, void (AddSiteController::*setter)(std::string));
    void rebuildRepoRows();
    void render();

    std::shared_ptr<AddSiteController> controller_;
    bool rendering_ = false;
    std::vector<GitHubRepoSummary> shownRepos_;

    std::unique_ptr<ChoiceMenuButton> accountPicker_;
    Gtk::Label& noAccounts_;
    Gtk::Box& banner_;
    Gtk::LinkButton* tokensPage_ = nullptr;
    Gtk::ToggleButton& pickSource_;
    Gtk::ToggleButton& manualSource_;

    Gtk::Box& repoBlock_;
    Gtk::Button refresh_;
    Gtk::Box& loadingRow_;
    Gtk::Spinner& loadingSpinner_;
    Gtk::Label& loadError_;
    Gtk::Box& listFrame_;
    Gtk::ScrolledWindow listScroller_;
    Gtk::ListBox list_;
    // Declared after what it holds, so that it lets go of it first.
    std::unique_ptr<CommandCard> listCard_;

    Gtk::Box& manualBlock_;
    Gtk::Entry& name_;
    Gtk::Entry& owner_;
    Gtk::Entry& repo_;
    Gtk::Entry& branch_;

    std::unique_ptr<ChoiceMenuButton> stackPicker_;
    std::unique_ptr<ChoiceMenuButton> deploymentPicker_;
    Gtk::Entry& liveURL_;
    Gtk::Box& hookBlock_;
    Gtk::Box& hookHeader_;
    HelpButton* hookHelp_ = nullptr;
    Gtk::PasswordEntry& hook_;

    Gtk::ToggleButton& autoChip_;
    std::vector<std::unique_ptr<Gtk::ToggleButton>> swatches_;

    Gtk::Entry& defaultModel_;
    Gtk::TextView& rules_;
    Gtk::ScrolledWindow& rulesFrame_;

    Gtk::Label& problems_;
    Gtk::Button& cancel_;
    Gtk::Button& save_;
    Gtk::Spinner& saving_;

    sigc::connection changes_;
    sigc::connection saved_;
};

}  // namespace qv
