#include "Views/Settings/AboutSettingsPage.h"

#include "DesignSystem/Components/Accessible.h"
#include "DesignSystem/Components/ButtonStyles.h"
#include "DesignSystem/Components/HelpButton.h"
#include "DesignSystem/Components/LinkOpener.h"
#include "Views/Settings/SettingsStyle.h"
#include "Views/Shared/Layout.h"

namespace qv {

AboutSettingsPage::AboutSettingsPage(BaseObjectType* cobject,
                                     const Glib::RefPtr<Gtk::Builder>& builder,
                                     std::shared_ptr<AboutSettingsController> controller)
    : SettingsPage(cobject, builder),
      controller_(std::move(controller)),
      version_(layout::part<Gtk::Label>(builder, "version")),
      updates_("Updates"),
      feed_(layout::part<Gtk::Entry>(builder, "feed")),
      check_(layout::part<Gtk::Button>(builder, "check")),
      feedNote_(SettingsLineView::Kind::Note, {"", std::nullopt, Theme::tertiaryText}),
      stateLine_(SettingsLineView::Kind::Status, {}),
      release_(layout::part<Gtk::Box>(builder, "release")),
      releaseLine_(SettingsLineView::Kind::Status, {}),
      releaseNotes_(SettingsLineView::Kind::Note, {"", std::nullopt, Theme::secondaryText}),
      install_(layout::part<Gtk::Button>(builder, "install")),
      download_(layout::part<Gtk::Button>(builder, "download")),
      progress_(layout::part<Gtk::ProgressBar>(builder, "progress")) {
    mark_.set_halign(Gtk::Align::CENTER);
    layout::part<Gtk::Box>(builder, "header").prepend(mark_);
    version_.set_text(controller_->versionText());
    layout::part<Gtk::Label>(builder, "tagline").set_text(AboutSettingsController::kTagline);

    feed_.set_placeholder_text(controller_->placeholder());
    settings_style::fieldChromeFollowingFocus(feed_);
    PrimaryButtonStyle{false, true}.apply(check_);
    check_.signal_clicked().connect(sigc::track_obj([this] { controller_->check(); }, *this));
    feedRow_ = std::make_unique<FormRow>(
        "Update feed URL", HelpTopic{"Update feed", controller_->helpMessage(), {}}, std::nullopt,
        layout::part<Gtk::Box>(builder, "feedField"));
    updates_.card().append(*feedRow_);
    updates_.card().append(feedNote_);
    updates_.card().append(stateLine_);

    release_.prepend(releaseNotes_);
    release_.prepend(releaseLine_);
    PrimaryButtonStyle{true, true}.apply(install_);
    install_.signal_clicked().connect(sigc::track_obj([this] { controller_->install(); }, *this));
    PrimaryButtonStyle{false, true}.apply(download_);
    download_.signal_clicked().connect(sigc::track_obj([this] { controller_->download(); }, *this));
    controller_->signalOpenRequested().connect(sigc::track_obj(
        [this](const std::string& url) {
            link_opener::open(*this, url, [this](const std::string& message) {
                controller_->openFailed(message);
            });
        },
        *this));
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
    const std::optional<std::string>& openFailure = controller_->openFailure();
    stateLine_.set_visible(state == Shown::Failed || state == Shown::UpToDate ||
                           (state == Shown::Release && openFailure));
    release_.set_visible(state == Shown::Release);
    if (state == Shown::Failed) {
        stateLine_.set({controller_->failure(), "xmark.circle.fill", Theme::danger});
    } else if (state == Shown::UpToDate) {
        stateLine_.set({"You're on the latest version.", "checkmark.circle.fill", Theme::success});
    } else if (state == Shown::Release) {
        if (openFailure) stateLine_.set({*openFailure, "xmark.circle.fill", Theme::danger});
        const UpdateRelease& release = *controller_->release();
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
