/*
 * Shows the form for adding a site and passes what the user enters to a shared controller, which
 * owns the form's data. The constructor binds the widgets of the layout, adds those built in code,
 * connects the handlers and draws once. From then on data runs in a circle: a handler calls a
 * setter of the controller, the controller signals a change, and render copies the whole form back
 * into the widgets. The rendering_ flag breaks that circle, since filling a widget fires the same
 * signals as the user does; a new input handler has to check it too.
 */
#include "Views/Sites/AddSiteSheet.h"

#include "Controllers/Sites/SiteSymbols.h"
#include "DesignSystem/Components/Accessible.h"
#include "DesignSystem/Components/ButtonStyles.h"
#include "DesignSystem/Components/CommandCard.h"
#include "DesignSystem/Components/HelpButton.h"
#include "DesignSystem/Components/IconTile.h"
#include "DesignSystem/Components/Labels.h"
#include "DesignSystem/Components/LinkOpener.h"
#include "DesignSystem/Components/SectionHeader.h"
#include "DesignSystem/Components/SymbolIcon.h"
#include "DesignSystem/SiteAccent.h"
#include "Platform/Core/Text.h"
#include "Views/Shared/ChoiceMenuButton.h"
#include "Views/Shared/Layout.h"

namespace qv {

namespace {

constexpr const char* kTokensPage = "https://github.com/settings/tokens";
constexpr const char* kGitHubHome = "https://github.com/";
// The menu id for the account option that has no credential id. accountId writes it and the
// picker's handler turns it back into nullopt, so both must use this constant.
constexpr const char* kDefaultAccountId = "default";

// A help button after the caption in `row` of the layout.
void addHelp(const Glib::RefPtr<Gtk::Builder>& builder, const char* row, HelpTopic help) {
    layout::part<Gtk::Box>(builder, row).append(*Gtk::make_managed<HelpButton>(std::move(help)));
}

// A section title, with its help button after it, in `row` of the layout.
void addSectionHeader(const Glib::RefPtr<Gtk::Builder>& builder, const char* row,
                      const std::string& title, const std::string& symbol, HelpTopic help,
                      Gtk::Widget* accessory = nullptr) {
    // The title expands and so pushes the help button to the end of the row. An accessory, such as
    // the refresh button, goes inside the header and not after it.
    auto& box = layout::part<Gtk::Box>(builder, row);
    auto* header = Gtk::make_managed<SectionHeader>(title, symbol, accessory);
    header->set_hexpand(true);
    box.append(*header);
    box.append(*Gtk::make_managed<HelpButton>(std::move(help)));
}

std::string accountId(const std::optional<Uuid>& id) {
    return id ? id->str() : std::string(kDefaultAccountId);
}

std::string customRulesHelp() {
    return "Free-form instructions included in every request for this site — e.g. \"Keep the tone "
           "formal\", \"Never edit /config\", \"Use Tailwind classes only\".";
}

}  // namespace

AddSiteSheet::AddSiteSheet(BaseObjectType* cobject, const Glib::RefPtr<Gtk::Builder>& builder,
                           std::shared_ptr<AddSiteController> controller)
    : Sheet(cobject),
      controller_(std::move(controller)),
      noAccounts_(layout::part<Gtk::Label>(builder, "noAccounts")),
      banner_(layout::part<Gtk::Box>(builder, "banner")),
      pickSource_(layout::part<Gtk::ToggleButton>(builder, "pickSource")),
      manualSource_(layout::part<Gtk::ToggleButton>(builder, "manualSource")),
      repoBlock_(layout::part<Gtk::Box>(builder, "repoBlock")),
      loadingRow_(layout::part<Gtk::Box>(builder, "loadingRow")),
      loadingSpinner_(layout::part<Gtk::Spinner>(builder, "loadingSpinner")),
      loadError_(layout::part<Gtk::Label>(builder, "loadError")),
      listFrame_(layout::part<Gtk::Box>(builder, "listFrame")),
      manualBlock_(layout::part<Gtk::Box>(builder, "manualBlock")),
      name_(layout::part<Gtk::Entry>(builder, "name")),
      owner_(layout::part<Gtk::Entry>(builder, "owner")),
      repo_(layout::part<Gtk::Entry>(builder, "repo")),
      branch_(layout::part<Gtk::Entry>(builder, "branch")),
      liveURL_(layout::part<Gtk::Entry>(builder, "liveURL")),
      hookBlock_(layout::part<Gtk::Box>(builder, "hookBlock")),
      hookHeader_(layout::part<Gtk::Box>(builder, "hookHeader")),
      hook_(layout::part<Gtk::PasswordEntry>(builder, "hook")),
      autoChip_(layout::part<Gtk::ToggleButton>(builder, "autoChip")),
      defaultModel_(layout::part<Gtk::Entry>(builder, "defaultModel")),
      rules_(layout::part<Gtk::TextView>(builder, "rules")),
      rulesFrame_(layout::part<Gtk::ScrolledWindow>(builder, "rulesFrame")),
      problems_(layout::part<Gtk::Label>(builder, "problems")),
      cancel_(layout::part<Gtk::Button>(builder, "cancel")),
      save_(layout::part<Gtk::Button>(builder, "save")),
      saving_(layout::part<Gtk::Spinner>(builder, "saving")) {
    layout::part<Gtk::Box>(builder, "header")
        .prepend(*Gtk::make_managed<IconTile>(
            "plus.circle.fill", Theme::adaptive(Theme::secondaryText), std::nullopt, 36, false));
    buildAccountBlock(builder);
    buildBanner(builder);
    buildSourceSwitch();
    buildRepositoryBlock(builder);
    buildManualFields(builder);
    buildEnvironment(builder);
    buildAccent(builder);
    buildAgent(builder);
    buildFooter();

    // Connected before the first render and before appeared, so a change the controller announces
    // from there on is drawn.
    changes_ = controller_->signalChanged().connect([this] { render(); });
    saved_ = controller_->signalSaved().connect([this] { close(); });
    // The last argument puts this handler ahead of GTK's own, and returning false lets the window
    // go on to close. The destructor calls the controller's close as well, so a sheet that is
    // closed and then destroyed calls it twice.
    signal_close_request().connect(
        [this] {
            controller_->close();
            return false;
        },
        false);
    render();
    controller_->appeared();
}

AddSiteSheet::~AddSiteSheet() {
    // The controller is shared and can outlive the sheet, while both slots capture this. They are
    // cut before close is called, so nothing it signals can reach render on a sheet that is being
    // destroyed.
    changes_.disconnect();
    saved_.disconnect();
    controller_->close();
}

void AddSiteSheet::buildAccountBlock(const Glib::RefPtr<Gtk::Builder>& builder) {
    addHelp(builder, "accountHeader",
            {"GitHub account",
             "Pick which connected GitHub account to use for this site. The repo list below comes "
             "from this account's token, and commits will be made as this account. Add more "
             "accounts in Settings → GitHub.",
             {{"Manage accounts", kTokensPage}}});
    accountPicker_ = std::make_unique<ChoiceMenuButton>("GitHub account", std::nullopt, "account");
    accountPicker_->set_halign(Gtk::Align::START);
    accountPicker_->signalChosen().connect([this](const std::string& id) {
        // The check on rendering_ keeps a choice made by render from going back to the controller
        // as if the user had made it. The id "default" becomes nullopt, the reverse of accountId.
        if (rendering_) return;
        controller_->setCredential(id == kDefaultAccountId ? std::nullopt : Uuid::parse(id));
    });
    // The picker is built in code, so it is placed by hand right under the caption that the layout
    // provides.
    layout::part<Gtk::Box>(builder, "accountBlock")
        .insert_child_after(*accountPicker_, layout::part<Gtk::Box>(builder, "accountHeader"));
}

void AddSiteSheet::buildBanner(const Glib::RefPtr<Gtk::Builder>& builder) {
    auto* key = SymbolIcon::image("key.fill", 20);
    key->add_css_class("qv-warning-text");
    key->set_valign(Gtk::Align::START);
    banner_.prepend(*key);
    // The link opens through the same door as every other address in the program.
    tokensPage_ = &layout::part<Gtk::LinkButton>(builder, "tokensPage");
    // Runs before GTK's default handler, and returning true stops that one, which would open the
    // address a second time. The default handler is also what marks a link as visited, so that is
    // done here by hand.
    tokensPage_->signal_activate_link().connect(
        [link = tokensPage_] {
            link_opener::open(*link, link->get_uri());
            link->set_visited(true);
            return true;
        },
        false);
    addHelp(builder, "tokenLinks",
            {"Creating a GitHub token",
             "Generate a classic Personal Access Token with the `repo` scope (it grants read & "
             "write to your repositories). Paste it into Settings → GitHub, then come back here.",
             {{"github.com/settings/tokens", kTokensPage}}});
}

void AddSiteSheet::buildSourceSwitch() {
    pickSource_.set_label(std::string(rawValue(AddSiteSource::Pick)));
    manualSource_.set_label(std::string(rawValue(AddSiteSource::Manual)));
    // The toggled signal also fires when a button goes off. Testing get_active lets only the
    // button that was switched on name the new source, so one switch does not send two.
    pickSource_.signal_toggled().connect([this] {
        if (!rendering_ && pickSource_.get_active()) controller_->setSource(AddSiteSource::Pick);
    });
    manualSource_.signal_toggled().connect([this] {
        if (!rendering_ && manualSource_.get_active()) {
            controller_->setSource(AddSiteSource::Manual);
        }
    });
}

void AddSiteSheet::buildRepositoryBlock(const Glib::RefPtr<Gtk::Builder>& builder) {
    refresh_.set_child(*SymbolIcon::image("arrow.clockwise", 15));
    IconButtonStyle{30, 15}.apply(refresh_);
    refresh_.set_tooltip_text("Refresh");
    a11y::setLabel(refresh_, "Refresh repositories");
    // Asks the controller to load again and draws nothing itself; the spinner and the new rows
    // come through render.
    refresh_.signal_clicked().connect([this] { controller_->loadRepos(); });
    addSectionHeader(
        builder, "pickSection", "Repository", "github",
        {"Pick from your repositories",
         "We list the repositories your GitHub token can access, most recently updated first. "
         "Select one and we'll fill in the owner, repo, and default branch for you.",
         {{"Manage token scopes", kTokensPage}}},
        &refresh_);

    // The list keeps no selection of its own. Each row holds a button that reports the pick, and
    // render marks the chosen one from the form, so the two cannot disagree.
    list_.set_selection_mode(Gtk::SelectionMode::NONE);
    list_.add_css_class("qv-repo-list");
    a11y::setLabel(list_, "Your repositories");
    listScroller_.set_child(list_);
    // The list scrolls only up and down, so its rows have to fit the width; the labels made in
    // rebuildRepoRows are ellipsized for that reason.
    listScroller_.set_policy(Gtk::PolicyType::NEVER, Gtk::PolicyType::AUTOMATIC);
    listScroller_.set_size_request(-1, 180 - 16);
    listCard_ = std::make_unique<CommandCard>(listScroller_, 8);
    listFrame_.append(*listCard_);
}

void AddSiteSheet::bindEntry(Gtk::Entry& entry, void (AddSiteController::*setter)(std::string)) {
    // The entry is captured by reference, so it must live as long as the connection. The
    // controller is dereferenced first because a shared_ptr has no ->* operator for calling
    // through a member pointer.
    entry.signal_changed().connect([this, &entry, setter] {
        if (!rendering_) ((*controller_).*setter)(entry.get_text());
    });
}

void AddSiteSheet::buildManualFields(const Glib::RefPtr<Gtk::Builder>& builder) {
    addSectionHeader(
        builder, "manualSection", "Repository", "github",
        {"Enter a repository manually",
         "Use this for a repo your token can reach but that isn't listed above, or to point at "
         "any owner/repo. The branch is usually `main`.",
         {{"Your repositories", kGitHubHome}}});
    addHelp(
        builder, "nameHeader",
        {"Display name", "A friendly name shown throughout the app. You can change it later.", {}});
    addHelp(builder, "ownerHeader",
            {"Owner", "The GitHub username or organization that owns the repository.", {}});
    addHelp(
        builder, "repoHeader",
        {"Repository", "The repository name (the part after the owner in the GitHub URL).", {}});
    addHelp(builder, "branchHeader",
            {"Branch", "The branch the agent edits and commits to. Usually `main`.", {}});
    // Stops typing at the limit the form's rules name, so the entry and the rules share one
    // number. GTK counts characters here, not bytes.
    name_.set_max_length(static_cast<int>(add_site_rules::kMaxNameCharacters));
    bindEntry(name_, &AddSiteController::setName);
    bindEntry(owner_, &AddSiteController::setOwner);
    bindEntry(repo_, &AddSiteController::setRepo);
    bindEntry(branch_, &AddSiteController::setBranch);
}

void AddSiteSheet::buildEnvironment(const Glib::RefPtr<Gtk::Builder>& builder) {
    addSectionHeader(
        builder, "environmentSection", "Environment", "slider.horizontal.3",
        {"Environment",
         "Tell the agent what your site is built with and where it's hosted, so it follows the "
         "right conventions and can trigger redeployments.",
         {}});

    addHelp(builder, "stackHeader",
            {"Tech stack",
             "The framework your site uses. The agent adapts its edits (file locations, config, "
             "build steps) to match.",
             {}});
    stackPicker_ = std::make_unique<ChoiceMenuButton>("Tech stack", std::nullopt, "stack");
    std::vector<ChoiceMenuButton::Choice> stacks;
    for (TechStack stack : kAllTechStacks) {
        // The raw value is both the id and the visible text. The handler below parses the id back
        // with techStackFromRawValue, so an id in any other form would be dropped without a word.
        stacks.push_back({std::string(rawValue(stack)), std::string(rawValue(stack))});
    }
    // This choice only stands until the first render, which sets the picker to the form's own
    // stack.
    stackPicker_->setChoices(stacks, std::string(rawValue(TechStack::VanillaHTML)));
    stackPicker_->signalChosen().connect([this](const std::string& id) {
        if (auto stack = techStackFromRawValue(id); stack && !rendering_) {
            controller_->setTechStack(*stack);
        }
    });
    layout::part<Gtk::Box>(builder, "stackColumn").append(*stackPicker_);

    addHelp(builder, "hostHeader",
            {"Deployment",
             "Where the site is hosted. Git-push hosts redeploy automatically; hook-capable hosts "
             "(Cloudflare, Vercel, Netlify) can be triggered from the app.",
             {}});
    deploymentPicker_ = std::make_unique<ChoiceMenuButton>("Deployment", std::nullopt, "host");
    std::vector<ChoiceMenuButton::Choice> hosts;
    for (DeploymentType type : kAllDeploymentTypes) {
        hosts.push_back({std::string(rawValue(type)), std::string(rawValue(type))});
    }
    // As with the stack, a starting value that render replaces with the one in the form.
    deploymentPicker_->setChoices(hosts, std::string(rawValue(DeploymentType::GithubPages)));
    deploymentPicker_->signalChosen().connect([this](const std::string& id) {
        if (auto type = deploymentTypeFromRawValue(id); type && !rendering_) {
            controller_->setDeployment(*type);
        }
    });
    layout::part<Gtk::Box>(builder, "hostColumn").append(*deploymentPicker_);

    addHelp(builder, "liveURLHeader",
            {"Live URL",
             "The public address of your site. The Preview tab renders this so you can see "
             "changes live and run audits.",
             {}});
    bindEntry(liveURL_, &AddSiteController::setLiveURL);

    a11y::nameFieldIcons(hook_);
    // A PasswordEntry is not a Gtk::Entry, so bindEntry cannot take it and the same guard is
    // written out here.
    hook_.signal_changed().connect([this] {
        if (!rendering_) controller_->setDeployHookURL(hook_.get_text());
    });
}

void AddSiteSheet::buildAccent(const Glib::RefPtr<Gtk::Builder>& builder) {
    addHelp(builder, "accentHeader",
            {"Accent color",
             "A color that identifies this site in the switcher and dashboard. Pick one, or leave "
             "Auto to derive a stable color from the site name.",
             {}});
    // Only switching the chip on clears the accent. It also goes off when a swatch is picked, and
    // that must not undo the pick.
    autoChip_.signal_toggled().connect([this] {
        if (!rendering_ && autoChip_.get_active()) controller_->setAccent(std::nullopt);
    });
    auto& row = layout::part<Gtk::Box>(builder, "accentRow");
    // One index ties together the palette's code, its name, the CSS class and the place in
    // swatches_: entry 0 gets "qv-accent-swatch-0". render and accentChip count on the same order,
    // so the two tables in SiteAccent must stay in step and the style sheet needs a class for each
    // index.
    for (std::size_t i = 0; i < SiteAccent::accentPalette.size(); ++i) {
        auto swatch = std::make_unique<Gtk::ToggleButton>();
        const std::string hex(SiteAccent::accentPalette[i]);
        swatch->add_css_class("qv-accent-swatch");
        swatch->add_css_class("qv-accent-swatch-" + std::to_string(i));
        swatch->set_size_request(22, 22);
        swatch->set_valign(Gtk::Align::CENTER);
        // Joins the Auto chip's group, so switching one on switches off the one that was on
        // before.
        swatch->set_group(autoChip_);
        // Its colour by name: a code such as "#33B8C7" means nothing read aloud.
        const std::string name(SiteAccent::accentNames[i]);
        swatch->set_tooltip_text(name);
        a11y::setLabel(*swatch, name);
        // Takes the raw pointer because the unique_ptr is moved into swatches_ below; the button
        // itself stays where it is. The code is copied into the slot, as the local string ends
        // with this pass of the loop.
        swatch->signal_toggled().connect([this, hex, button = swatch.get()] {
            if (!rendering_ && button->get_active()) controller_->setAccent(hex);
        });
        row.append(*swatch);
        swatches_.push_back(std::move(swatch));
    }
}

void AddSiteSheet::buildAgent(const Glib::RefPtr<Gtk::Builder>& builder) {
    addSectionHeader(builder, "agentSection", "Agent", "sparkles",
                     {"Agent defaults",
                      "Optional per-site guidance. Set a preferred model and any rules the agent "
                      "must always follow (brand voice, files to never touch, etc.).",
                      {}});
    addHelp(builder, "defaultModelHeader",
            {"Default model",
             "The model used for this site, overriding your global provider choice. Leave blank "
             "to use the provider's default.",
             {}});
    bindEntry(defaultModel_, &AddSiteController::setDefaultModel);
    addHelp(builder, "rulesHeader", {"Custom rules", customRulesHelp(), {}});
    // The text view has no change signal of its own for its content; the buffer has, so the
    // handler and render both go through the buffer.
    rules_.get_buffer()->signal_changed().connect([this] {
        if (!rendering_) controller_->setCustomRules(rules_.get_buffer()->get_text());
    });
}

void AddSiteSheet::buildFooter() {
    PrimaryButtonStyle{true, false}.apply(save_);
    save_.signal_clicked().connect([this] { controller_->save(); });
}

bool AddSiteSheet::showsAccountPicker() const { return accountPicker_->get_visible(); }

// Reads what the widgets show, not the form, testing the loading row first as render does.
// get_visible looks at the widget's own flag, so the answer is the same while the block around it
// is hidden in manual mode.
std::string AddSiteSheet::listMessage() const {
    if (loadingRow_.get_visible()) return "Loading your repos…";
    if (loadError_.get_visible()) return loadError_.get_text();
    return "";
}

std::vector<std::string> AddSiteSheet::repoRowTitles() const {
    std::vector<std::string> out;
    for (const auto& repo : shownRepos_) out.push_back(add_site_rules::repoDisplayName(repo));
    return out;
}

// Empty until a deployment type with hook help has been drawn.
std::string AddSiteSheet::hookHelpTitle() const {
    return hookHelp_ ? hookHelp_->topic().title : std::string();
}

void AddSiteSheet::pickRow(int index) {
    // An index outside the rows now shown is ignored, including any index while the list is empty.
    if (index >= 0 && index < static_cast<int>(shownRepos_.size())) {
        controller_->pick(shownRepos_[static_cast<std::size_t>(index)]);
    }
}

Gtk::ToggleButton& AddSiteSheet::sourceButton(AddSiteSource source) {
    return source == AddSiteSource::Pick ? pickSource_ : manualSource_;
}

Gtk::ToggleButton& AddSiteSheet::accentChip(int index) {
    // A negative index means the Auto chip. An index past the last swatch throws std::out_of_range
    // from at.
    return index < 0 ? autoChip_ : *swatches_.at(static_cast<std::size_t>(index));
}

void AddSiteSheet::rebuildRepoRows() {
    while (auto* row = list_.get_row_at_index(0)) list_.remove(*row);
    const AddSiteForm& form = controller_->form();
    // Keeps a copy of what the rows show. render compares it with the form to decide on a rebuild,
    // and the rows' click handlers look their repository up in it by position.
    shownRepos_ = form.repos;
    for (std::size_t i = 0; i < shownRepos_.size(); ++i) {
        const GitHubRepoSummary& repo = shownRepos_[i];
        auto* button = Gtk::make_managed<Gtk::Button>();
        button->set_has_frame(false);
        button->add_css_class("qv-repo-row");
        auto* content = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::HORIZONTAL, 8);
        auto* icon = SymbolIcon::image(repo.isPrivate ? "lock.fill" : "book.fill", 14);
        icon->add_css_class("qv-accent-text");
        icon->set_size_request(20, -1);
        content->append(*icon);
        auto* titles = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::VERTICAL, 1);
        titles->set_hexpand(true);
        const std::string name = add_site_rules::repoDisplayName(repo);
        auto& title = textLabel(name, {"qv-callout", "qv-repo-title"});
        title.set_wrap(false);
        title.set_ellipsize(Pango::EllipsizeMode::END);
        titles->append(title);
        auto& full = textLabel(repo.fullName, {"qv-caption2", "qv-text-secondary"});
        full.set_wrap(false);
        full.set_ellipsize(Pango::EllipsizeMode::END);
        titles->append(full);
        content->append(*titles);
        // Each row gets its check mark when it is built; a change of selection only moves the
        // "qv-selected" class and needs no new rows.
        auto* check = SymbolIcon::image("checkmark.circle.fill", 14);
        check->add_css_class("qv-accent-text");
        check->add_css_class("qv-repo-check");
        content->append(*check);
        button->set_child(*content);
        a11y::setLabel(*button, name + ", " + repo.fullName);
        // Captures the position, not the repository. That holds because the rows and shownRepos_
        // are replaced together, so row 2 stands for shownRepos_[2] until the next rebuild.
        button->signal_clicked().connect([this, i] { pickRow(static_cast<int>(i)); });
        // The list box wraps the button in a row of its own, which is why render goes through the
        // row's child to reach it.
        list_.append(*button);
    }
}

void AddSiteSheet::render() {
    // Setting a widget below emits its signals at once, and the handlers return while this is
    // true. It is cleared only on the last line, so a return added in between would leave the
    // sheet deaf to the user.
    rendering_ = true;
    const AddSiteForm& form = controller_->form();

    // Account block and token banner.
    std::vector<ChoiceMenuButton::Choice> accounts;
    for (const AccountOption& option : controller_->accountOptions()) {
        accounts.push_back({accountId(option.id), option.name});
    }
    // Without a default token nothing is chosen at first: the picker says what to choose.
    accountPicker_->setChoices(accounts, accountId(form.selectedCredentialID),
                               std::string(add_site_rules::kChooseAccount));
    accountPicker_->set_visible(!accounts.empty());
    noAccounts_.set_visible(accounts.empty());
    // Hidden also while the user still has to choose an account, since the picker then says what
    // is needed.
    banner_.set_visible(!controller_->hasToken() && !controller_->awaitsAccountChoice());

    pickSource_.set_active(form.source == AddSiteSource::Pick);
    manualSource_.set_active(form.source == AddSiteSource::Manual);
    repoBlock_.set_visible(form.source == AddSiteSource::Pick);
    manualBlock_.set_visible(form.source == AddSiteSource::Manual);

    // At most one of: the loading row, the message, the list. Before an account with a token is
    // chosen there is none, the picker or the banner above saying what to do.
    loadingRow_.set_visible(form.isLoadingRepos);
    if (form.isLoadingRepos) {
        loadingSpinner_.start();
    } else {
        loadingSpinner_.stop();
    }
    loadError_.set_visible(!form.isLoadingRepos && form.loadError.has_value());
    loadError_.set_text(text::forDisplay(form.loadError.value_or("")));
    listFrame_.set_visible(!form.isLoadingRepos && !form.loadError.has_value() &&
                           !form.repos.empty());
    // Rebuilds only when the repositories differ, so picking a row does not throw the rows away
    // and with them the keyboard focus. It must come before the loop below, which takes the rows
    // and shownRepos_ to match position by position.
    if (form.repos != shownRepos_) rebuildRepoRows();
    for (std::size_t i = 0; i < shownRepos_.size(); ++i) {
        auto* row = list_.get_row_at_index(static_cast<int>(i));
        // Matched by id, so the mark does not depend on the other fields being equal. With nothing
        // selected the test is false for each row and old marks are cleared.
        const bool selected = form.selectedRepo && form.selectedRepo->id == shownRepos_[i].id;
        if (!row) continue;
        auto* button = row->get_child();
        if (selected) {
            button->add_css_class("qv-selected");
        } else {
            button->remove_css_class("qv-selected");
        }
        a11y::setSelected(*button, selected);
    }

    auto setText = [](Gtk::Editable& entry, const std::string& text) {
        // An equal text is left alone, because setting it would move the cursor: after typing in
        // the middle of a word, the controller's change signal leads back here with the text
        // already in the entry. raw compares the bytes, where ustring's own comparison follows the
        // locale's sorting rules.
        if (entry.get_text().raw() != text) entry.set_text(text);
    };
    setText(name_, form.name);
    setText(owner_, form.owner);
    setText(repo_, form.repo);
    setText(branch_, form.branch);
    setText(liveURL_, form.liveURL);
    setText(defaultModel_, form.defaultModel);
    setText(hook_, form.deployHookURL);
    // The same guard for the rules, written out because a text buffer is not a Gtk::Editable.
    if (rules_.get_buffer()->get_text().raw() != form.customRules) {
        rules_.get_buffer()->set_text(form.customRules);
    }
    stackPicker_->setCurrent(std::string(rawValue(form.techStack)));
    deploymentPicker_->setCurrent(std::string(rawValue(form.deployment)));

    hookBlock_.set_visible(add_site_rules::showsHookField(form.deployment));
    // The button is replaced only when the help title changes, so an open help is not torn down by
    // an unrelated redraw. The title alone tells two topics apart, so hosts with different help
    // need different titles. A host without help leaves the earlier button in place.
    if (auto help = add_site_rules::deployHookHelp(form.deployment);
        help && (!hookHelp_ || hookHelp_->topic().title != help->title)) {
        // Taking the managed button out of its box can destroy it, so hookHelp_ is given the new
        // one before anything reads it again.
        if (hookHelp_) hookHeader_.remove(*hookHelp_);
        hookHelp_ = Gtk::make_managed<HelpButton>(
            HelpTopic{help->title, help->message, {{help->linkLabel, help->linkURL}}});
        hookHeader_.append(*hookHelp_);
    }

    autoChip_.set_active(!form.accentHex.has_value());
    for (std::size_t i = 0; i < swatches_.size(); ++i) {
        // An exact comparison of text, so a code in other letter case matches no swatch. Without
        // an accent it is false for each one and only Auto is on; with a code outside the palette
        // nothing is on.
        const bool chosen = form.accentHex == std::string(SiteAccent::accentPalette[i]);
        swatches_[i]->set_active(chosen);
    }

    // Off while a save runs, so a second press cannot start another.
    save_.set_sensitive(controller_->canSave() && !controller_->isSaving());
    saving_.set_visible(controller_->isSaving());
    if (controller_->isSaving()) {
        saving_.start();
    } else {
        saving_.stop();
    }
    // Joined with a line break between entries and none at the ends: "A" and "B" give two lines.
    // No problems give an empty text, which hides the label.
    std::string problems;
    for (const std::string& problem : controller_->problems()) {
        if (!problems.empty()) problems += "\n";
        problems += problem;
    }
    problems_.set_text(problems);
    problems_.set_visible(!problems.empty());
    rendering_ = false;
}

}  // namespace qv
