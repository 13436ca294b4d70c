/*
 * Shows the stored accounts as a list of rows and, below it, a form that takes a label and a token
 * for a new account. Typing goes straight to the controller through the two changed handlers, and
 * the button asks it to verify and add. The controller answers through two signals: one redraws
 * the list and the form state, the other empties both fields. The text handlers are kept as
 * connections, because they must be blocked while the page itself writes to the fields and cut
 * when the page goes away.
 */
#include "Views/Settings/GitHubSettingsPage.h"

#include "DesignSystem/Components/Accessible.h"
#include "DesignSystem/Components/ButtonStyles.h"
#include "DesignSystem/Components/IconTile.h"
#include "DesignSystem/Components/Labels.h"
#include "DesignSystem/Components/StatusDot.h"
#include "DesignSystem/Components/SymbolIcon.h"
#include "Views/Settings/SettingsStyle.h"
#include "Views/Shared/Layout.h"

namespace qv {
namespace {

constexpr const char* kAccountsFootnote =
    "Each site uses one account. Add as many as you need \u2014 e.g. one for work, one for "
    "personal repos. Tokens are stored only in the system keyring.";

// The colour class goes into the list before the type class, the reverse of the parameter order;
// an xalign of 0 puts the text at the start edge.
LabelStyle rowText(const char* typeClass, const char* colourClass) {
    return {.classes = {colourClass, typeClass}, .xalign = 0};
}

}  // namespace

// Fills the two sections in the order they appear, connects the signals, then draws once by hand,
// since the controller's signal only reports later changes.
GitHubSettingsPage::GitHubSettingsPage(BaseObjectType* cobject,
                                       const Glib::RefPtr<Gtk::Builder>& builder,
                                       std::shared_ptr<GitHubAccountsController> controller)
    : SettingsPage(cobject, builder),
      controller_(std::move(controller)),
      accounts_("Accounts", std::size_t{0}, kAccountsFootnote),
      add_("Add Account"),
      rows_(layout::part<Gtk::Box>(builder, "rows")),
      label_(layout::part<Gtk::Entry>(builder, "label")),
      token_(layout::part<Gtk::PasswordEntry>(builder, "token")),
      verify_(layout::part<Gtk::Button>(builder, "verify")),
      verifyLabel_(layout::part<Gtk::Box>(builder, "verifyLabel")),
      spinner_(layout::part<Gtk::Spinner>(builder, "spinner")) {
    accounts_.card().append(rows_);
    content().append(accounts_);

    // The add form.
    settings_style::fieldChromeFollowingFocus(label_);
    labelRow_ = std::make_unique<FormRow>(
        "Label",
        HelpTopic{"Account label",
                  "A name you'll recognise in the account picker \u2014 e.g. Work or Personal. "
                  "Leave it blank and the GitHub username the token belongs to is used instead.",
                  {}},
        std::nullopt, label_);
    add_.card().append(*labelRow_);

    settings_style::fieldChromeFollowingFocus(token_);
    tokenRow_ = std::make_unique<FormRow>("Personal access token", std::nullopt,
                                          "ghp_\u2026 or github_pat_\u2026", token_);
    add_.card().append(*tokenRow_);
    add_.card().append(divider_);

    // Prepending puts the symbol ahead of whatever the layout already placed in the label box.
    // That box is what renderForm() fades out, so symbol and text vanish together.
    verifyLabel_.prepend(*SymbolIcon::image("person.badge.plus", 13));
    PrimaryButtonStyle{true, false}.apply(verify_);
    verify_.signal_clicked().connect(
        sigc::track_obj([this] { controller_->verifyAndAdd(); }, *this));
    auto& actions = layout::part<Gtk::Box>(builder, "actions");
    tokenHelp_ = std::make_unique<HelpButton>(HelpTopic{
        "Creating a GitHub token",
        "Generate a classic Personal Access Token with the `repo` scope so the agent can read and "
        "write your repositories. We verify it (and fetch your username) before storing it in "
        "the system keyring.",
        {{"github.com/settings/tokens", "https://github.com/settings/tokens"}}});
    actions.append(*tokenHelp_);
    add_.card().append(actions);
    content().append(add_);

    // Return in either field starts nothing: only the button verifies.
    labelChanged_ =
        label_.signal_changed().connect([this] { controller_->setNewLabel(label_.get_text()); });
    // These two handlers capture the page without track_obj, so their connections are stored for
    // the destructor to cut.
    tokenChanged_ =
        token_.signal_changed().connect([this] { controller_->setNewToken(token_.get_text()); });
    // The controller is shared and may outlive the page; track_obj drops the slot when the page is
    // destroyed, so no later signal reaches a dead object.
    controller_->signalChanged().connect(sigc::track_obj(
        [this] {
            renderAccounts();
            renderForm();
        },
        *this));
    // Both handlers are blocked while the fields are emptied. Otherwise each set_text("") would
    // come back to the controller through setNewLabel() or setNewToken() as if the user had typed
    // it.
    controller_->signalFieldsCleared().connect(sigc::track_obj(
        [this] {
            labelChanged_.block();
            tokenChanged_.block();
            label_.set_text("");
            token_.set_text("");
            labelChanged_.unblock();
            tokenChanged_.unblock();
        },
        *this));
    renderAccounts();
    renderForm();
}

// Cuts the untracked handlers before any member is destroyed, so a late change in a field cannot
// call into a half-destroyed page.
GitHubSettingsPage::~GitHubSettingsPage() {
    labelChanged_.disconnect();
    tokenChanged_.disconnect();
}

// Refreshes the count on every call, but rebuilds the rows only when the list differs from the one
// last drawn. A rebuild empties the box and creates all the rows anew.
void GitHubSettingsPage::renderAccounts() {
    accounts_.setCount(controller_->accountCount());
    std::vector<AccountRow> rows = controller_->rows();
    // rowsShown_ matters for the first call: shownRows_ starts out empty, so with zero accounts
    // the lists would already compare equal and the empty note would never appear.
    if (rowsShown_ && rows == shownRows_) return;
    rowsShown_ = true;
    shownRows_ = rows;
    while (Gtk::Widget* child = rows_.get_first_child()) rows_.remove(*child);
    // The note is owned by the page, not by the box, so it is freed here, after the loop above has
    // taken it out of its parent. The managed rows need no such step.
    empty_.reset();
    if (rows.empty()) {
        empty_ = std::make_unique<SettingsLineView>(
            SettingsLineView::Kind::Note,
            SettingsLine{"No GitHub accounts yet. Add one below to connect your sites.",
                         std::nullopt, Theme::secondaryText});
        rows_.append(*empty_);
        return;
    }
    bool first = true;
    for (const AccountRow& row : rows) {
        // Dividers go between rows, not around them: three accounts give five children, with
        // dividers second and fourth.
        if (!first) rows_.append(*Gtk::make_managed<SettingsRowDivider>());
        first = false;
        auto* line = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::HORIZONTAL, 12);
        line->add_css_class("qv-account-row");
        line->append(*Gtk::make_managed<IconTile>(
            "person.crop.circle.fill", Theme::adaptive(Theme::textPrimary),
            Theme::adaptive(Theme::secondarySurface), 32, false));
        auto* texts = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::VERTICAL, 2);
        texts->set_valign(Gtk::Align::CENTER);
        // The text column takes the spare width, which pushes the status dot and the remove button
        // to the far end of the row.
        texts->set_hexpand(true);
        Gtk::Label& title = label(row.title, rowText("qv-type-heading", "qv-text-primary"));
        title.set_ellipsize(Pango::EllipsizeMode::END);
        texts->append(title);
        texts->append(label(row.subtitle, rowText("qv-type-footnote", "qv-text-secondary")));
        line->append(*texts);
        line->append(
            *Gtk::make_managed<StatusDot>(Theme::adaptive(row.tint), false, 9, row.statusLabel));
        auto* remove = Gtk::make_managed<Gtk::Button>(row.removeLabel);
        DestructiveTextButtonStyle{}.apply(*remove);
        remove->set_valign(Gtk::Align::CENTER);
        a11y::setLabel(*remove, row.removeAccessibleLabel());
        // The row is captured by value because the click comes long after the local list it was
        // read from is gone.
        remove->signal_clicked().connect(
            sigc::track_obj([this, row] { controller_->remove(row); }, *this));
        line->append(*remove);
        rows_.append(*line);
    }
}

// Brings the button, spinner and status line in step with the controller. The status line exists
// only while there is a message, so the four cases are: create, update, remove and nothing to do.
void GitHubSettingsPage::renderForm() {
    const bool verifying = controller_->verifying();
    verify_.set_sensitive(controller_->canVerify());
    // The label stays in place, only unseen, so the button keeps its size.
    verifyLabel_.set_opacity(verifying ? 0 : 1);
    spinner_.set_visible(verifying);
    spinner_.set_spinning(verifying);

    std::optional<SettingsLine> status = controller_->status();
    if (!status) {
        // The line has to leave the card before reset() destroys it.
        if (status_) add_.card().remove(*status_);
        status_.reset();
        return;
    }
    // An existing line is updated in place and keeps its position; a new one is appended after the
    // actions, at the end of the card.
    if (status_) {
        status_->set(*status);
    } else {
        status_ = std::make_unique<SettingsLineView>(SettingsLineView::Kind::Status, *status);
        add_.card().append(*status_);
    }
}

}  // namespace qv
