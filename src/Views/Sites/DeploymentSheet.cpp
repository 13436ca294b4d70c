/*
 * Puts a DeploymentController's state into widgets taken from a builder layout and hands the
 * user's input back to that controller. The constructor fills in once what depends only on the
 * site, connects the handlers and draws the first state; after that each change signal runs
 * render(), which redraws the hook field, its problem, the result banner and the trigger button.
 * Both sides share rendering_, which keeps text written by render() from being taken for typing.
 */
#include "Views/Sites/DeploymentSheet.h"

#include "DesignSystem/Components/Accessible.h"
#include "DesignSystem/Components/ButtonStyles.h"
#include "DesignSystem/Components/IconTile.h"
#include "DesignSystem/Components/SymbolIcon.h"
#include "Views/Shared/Layout.h"

namespace qv {

DeploymentSheet::DeploymentSheet(BaseObjectType* cobject, const Glib::RefPtr<Gtk::Builder>& builder,
                                 std::shared_ptr<DeploymentController> controller)
    : Sheet(cobject),
      controller_(std::move(controller)),
      hookForm_(layout::part<Gtk::Box>(builder, "hookForm")),
      hook_(layout::part<Gtk::PasswordEntry>(builder, "hook")),
      hookProblem_(layout::part<Gtk::Label>(builder, "hookProblem")),
      saveHook_(layout::part<Gtk::Button>(builder, "saveHook")),
      note_(layout::part<Gtk::Label>(builder, "note")),
      banner_(layout::part<Gtk::Box>(builder, "banner")),
      bannerIcon_(layout::part<Gtk::Box>(builder, "bannerIcon")),
      bannerText_(layout::part<Gtk::Label>(builder, "bannerText")),
      close_(layout::part<Gtk::Button>(builder, "close")),
      trigger_(layout::part<Gtk::Button>(builder, "trigger")),
      triggerLabel_(layout::part<Gtk::Box>(builder, "triggerLabel")),
      spinner_(layout::part<Gtk::Spinner>(builder, "spinner")) {
    const SiteWorkspace& site = controller_->site();
    const DeploymentHostText host = deploymentHostText(site.deployment);

    layout::part<Gtk::Box>(builder, "heading")
        .prepend(*Gtk::make_managed<IconTile>(host.symbol, Theme::adaptive(Theme::secondaryText),
                                              std::nullopt, 34, false));
    layout::part<Gtk::Label>(builder, "hostHeading").set_text(host.heading);
    layout::part<Gtk::Label>(builder, "repository").set_text(site.gitOwner + "/" + site.gitRepo);

    note_.set_text(host.note.value_or(""));
    note_.set_visible(host.note.has_value());

    a11y::nameFieldIcons(hook_);
    // render() also sets this field's text, which fires the same signal; without the check,
    // drawing would report an edit to the controller.
    hook_.signal_changed().connect([this] {
        if (!rendering_) controller_->setHookURL(hook_.get_text());
    });
    layout::part<Gtk::Label>(builder, "hookHint").set_text(host.hint.value_or(""));
    PrimaryButtonStyle{false, false}.apply(saveHook_);
    saveHook_.signal_clicked().connect([this] { controller_->saveHook(); });
    // The hint doubles as the switch: a host without one gets no hook form at all.
    hookForm_.set_visible(host.hint.has_value());

    // The icon goes right after the spinner, so the layout must already have the spinner inside
    // triggerLabel_.
    triggerLabel_.insert_child_after(*SymbolIcon::image("paperplane.fill", 14), spinner_);
    PrimaryButtonStyle{true, false}.apply(trigger_);
    trigger_.signal_clicked().connect([this] { controller_->trigger(); });

    // Connected before appeared(), so that a change signalled during that call is drawn too.
    changes_ = controller_->signalChanged().connect([this] { render(); });
    render();
    controller_->appeared();
}

// The controller is shared and can outlive the sheet, while the handler holds a plain `this`.
DeploymentSheet::~DeploymentSheet() { changes_.disconnect(); }

void DeploymentSheet::render() {
    rendering_ = true;
    // Skipped when equal: after a keystroke the controller already has this text, and setting it
    // again would move the cursor.
    if (hook_.get_text().raw() != controller_->hookURL()) hook_.set_text(controller_->hookURL());
    const auto& problem = controller_->hookProblem();
    hookProblem_.set_text(problem.value_or(""));
    hookProblem_.set_visible(problem.has_value());

    const auto& result = controller_->result();
    banner_.set_visible(result.has_value());
    if (result) {
        const bool success = deployResultIsSuccess(*result);
        bannerText_.set_text(result->note());
        // The banner is reused for later results, so the opposite style has to go first;
        // bannerIsSuccess() reads the class left here.
        banner_.remove_css_class(success ? "qv-banner-warning" : "qv-banner-success");
        banner_.add_css_class(success ? "qv-banner-success" : "qv-banner-warning");
        while (auto* child = bannerIcon_.get_first_child()) bannerIcon_.remove(*child);
        bannerIcon_.append(*SymbolIcon::image(
            success ? "checkmark.circle.fill" : "exclamationmark.triangle.fill", 14));
    }

    const bool deploying = controller_->isDeploying();
    trigger_.set_sensitive(!deploying);
    // The spinner stands in for the label while a trigger runs.
    for (auto* child = triggerLabel_.get_first_child(); child; child = child->get_next_sibling()) {
        // With spinner, icon and text as children, deploying shows yes, no, no; otherwise no, yes,
        // yes.
        child->set_visible(deploying ? child == &spinner_ : child != &spinner_);
    }
    if (deploying) {
        spinner_.start();
    } else {
        spinner_.stop();
    }
    rendering_ = false;
}

}  // namespace qv
