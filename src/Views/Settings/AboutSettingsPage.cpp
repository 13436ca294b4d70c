#include "Views/Settings/AboutSettingsPage.h"

#include "DesignSystem/Components/Accessible.h"
#include "DesignSystem/Components/ButtonStyles.h"
#include "DesignSystem/Components/HelpButton.h"
#include "DesignSystem/Components/Typography.h"
#include "Views/Settings/SettingsStyle.h"

namespace qv {

AboutSettingsPage::AboutSettingsPage(std::shared_ptr<AboutSettingsController> controller)
    : controller_(std::move(controller)),
      updates_("Updates"),
      feedNote_(SettingsLineView::Kind::Note, {"", std::nullopt, Theme::tertiaryText}),
      stateLine_(SettingsLineView::Kind::Status, {}),
      releaseLine_(SettingsLineView::Kind::Status, {}),
      releaseNotes_(SettingsLineView::Kind::Note, {"", std::nullopt, Theme::secondaryText}) {
    add_css_class("qv-settings-about");

    header_.set_halign(Gtk::Align::FILL);
    mark_.set_halign(Gtk::Align::CENTER);
    header_.append(mark_);
    name_.set_use_markup(false);
    name_.set_text("Quorvane");
    name_.add_css_class("qv-text-primary");
    Typography::apply(name_, 17, FontWeight::Bold);
    header_.append(name_);
    version_.set_use_markup(false);
    version_.set_text(controller_->versionText());
    version_.add_css_class("qv-text-secondary");
    Typography::apply(version_, 11, FontWeight::Semibold);
    header_.append(version_);
    tagline_.set_use_markup(false);
    tagline_.set_text(AboutSettingsController::kTagline);
    tagline_.set_wrap(true);
    tagline_.set_wrap_mode(Pango::WrapMode::WORD_CHAR);
    tagline_.set_justify(Gtk::Justification::CENTER);
    tagline_.set_max_width_chars(60);
    tagline_.set_halign(Gtk::Align::CENTER);
    tagline_.add_css_class("qv-text-secondary");
    Typography::apply(tagline_, 12, FontWeight::Regular);
    header_.append(tagline_);
    content().append(header_);

    feed_.set_placeholder_text(controller_->placeholder());
    feed_.set_hexpand(true);
    SettingsStyle::fieldChromeFollowingFocus(feed_);
    a11y::setLabel(feed_, "Update feed URL");
    feedFieldRow_.append(feed_);
    check_.set_label("Check");
    PrimaryButtonStyle{false, true}.apply(check_);
    check_.set_valign(Gtk::Align::CENTER);
    a11y::setLabel(check_, "Check");
    check_.signal_clicked().connect(sigc::track_obj([this] { controller_->check(); }, *this));
    feedFieldRow_.append(check_);
    feedRow_ = std::make_unique<FormRow>("Update feed URL",
                                         HelpTopic{"Update feed", controller_->helpMessage(), {}},
                                         std::nullopt, feedFieldRow_);
    updates_.card().append(*feedRow_);
    updates_.card().append(feedNote_);
    updates_.card().append(stateLine_);

    release_.append(releaseLine_);
    release_.append(releaseNotes_);
    install_.set_label("Install & Relaunch");
    PrimaryButtonStyle{true, true}.apply(install_);
    install_.signal_clicked().connect(sigc::track_obj([this] { controller_->install(); }, *this));
    releaseButtons_.append(install_);
    download_.set_label("Download");
    PrimaryButtonStyle{false, true}.apply(download_);
    download_.signal_clicked().connect(sigc::track_obj([this] { controller_->download(); }, *this));
    releaseButtons_.append(download_);
    release_.append(releaseButtons_);
    release_.append(progress_);
    updates_.card().append(release_);
    content().append(updates_);

    feedChanged_ =
        feed_.signal_changed().connect([this] { controller_->setFeedURL(feed_.get_text()); });
    controller_->signalChanged().connect(sigc::track_obj([this] { render(); }, *this));
    render();
}

AboutSettingsPage::~AboutSettingsPage() { feedChanged_.disconnect(); }

void AboutSettingsPage::render() {
    if (feed_.get_text().raw() != controller_->feedURL()) {
        feedChanged_.block();
        feed_.set_text(controller_->feedURL());
        feedChanged_.unblock();
    }
    auto note = controller_->feedNote();
    feedNote_.set_visible(note.has_value());
    if (note) feedNote_.set({*note, std::nullopt, Theme::tertiaryText});

    check_.set_label(controller_->checkTitle());
    check_.set_sensitive(controller_->canCheck());

    using Shown = AboutSettingsController::UpdateState;
    const Shown state = controller_->updateState();
    stateLine_.set_visible(state == Shown::Failed || state == Shown::UpToDate);
    release_.set_visible(state == Shown::Release);
    if (state == Shown::Failed) {
        stateLine_.set({controller_->failure(), "xmark.circle.fill", Theme::danger});
    } else if (state == Shown::UpToDate) {
        stateLine_.set({"You're on the latest version.", "checkmark.circle.fill", Theme::success});
    } else if (state == Shown::Release) {
        const UpdateChecker::Release& release = *controller_->release();
        releaseLine_.set({"Update " + release.version + " is available.", "arrow.down.circle.fill",
                          Theme::accent});
        releaseNotes_.set_visible(!release.notes.empty());
        releaseNotes_.set({release.notes, std::nullopt, Theme::secondaryText});
        const bool installing = controller_->installing();
        install_.set_visible(controller_->installOffered());
        install_.set_label(installing ? "Installing\u2026" : "Install & Relaunch");
        install_.set_sensitive(!installing);
        download_.set_visible(controller_->downloadOffered());
        progress_.set_visible(installing);
        progress_.set_fraction(controller_->installProgress());
    }
}

}  // namespace qv
