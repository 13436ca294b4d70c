#include "Views/Sites/DeploymentSheet.h"

#include <gtk/gtk.h>

#include "DesignSystem/Components/Accessible.h"
#include "DesignSystem/Components/ButtonStyles.h"
#include "DesignSystem/Components/IconTile.h"
#include "DesignSystem/Components/SymbolIcon.h"
#include "Views/Shared/Labels.h"

namespace qv {

DeploymentSheet::DeploymentSheet(std::shared_ptr<DeploymentController> controller)
    : SheetWindow("Deployment", 500, 420), controller_(std::move(controller)) {
    add_css_class("qv-deployment-sheet");
    const SiteWorkspace& site = controller_->site();
    const DeploymentHostText host = deploymentHostText(site.deployment);

    auto& title = textLabel("Deployment", {"qv-title3"});
    title.set_margin(16);

    auto* body = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::VERTICAL, 16);
    body->set_margin(24);
    body->set_vexpand(true);
    auto* heading = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::HORIZONTAL, 12);
    heading->append(*Gtk::make_managed<IconTile>(host.symbol, Theme::adaptive(Theme::secondaryText),
                                                 std::nullopt, 34, false));
    auto* lines = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::VERTICAL, 2);
    lines->set_valign(Gtk::Align::CENTER);
    lines->append(textLabel(host.heading, {"qv-headline"}));
    lines->append(
        textLabel(site.gitOwner + "/" + site.gitRepo, {"qv-caption", "qv-text-secondary"}));
    heading->append(*lines);
    body->append(*heading);

    note_.set_xalign(0);
    note_.set_wrap(true);
    note_.add_css_class("qv-callout");
    note_.add_css_class("qv-text-secondary");
    note_.set_text(host.note.value_or(""));
    note_.set_visible(host.note.has_value());
    body->append(note_);

    hookForm_.append(textLabel("Deploy hook URL", {"qv-caption", "qv-text-secondary"}));
    hook_.property_placeholder_text() = "https://…";
    hook_.set_show_peek_icon(true);
    a11y::setLabel(hook_, "Deploy hook URL");
    hook_.signal_changed().connect([this] {
        if (!rendering_) controller_->setHookURL(hook_.get_text());
    });
    hookForm_.append(hook_);
    hookForm_.append(textLabel(host.hint.value_or(""), {"qv-caption2", "qv-text-secondary"}));
    hookProblem_.set_xalign(0);
    hookProblem_.set_wrap(true);
    hookProblem_.add_css_class("qv-callout");
    hookProblem_.add_css_class("qv-danger-text");
    hookForm_.append(hookProblem_);
    saveHook_.set_label("Save Hook");
    saveHook_.set_halign(Gtk::Align::START);
    PrimaryButtonStyle{false, false}.apply(saveHook_);
    saveHook_.signal_clicked().connect([this] { controller_->saveHook(); });
    hookForm_.append(saveHook_);
    hookForm_.set_visible(host.hint.has_value());
    body->append(hookForm_);

    banner_.add_css_class("qv-deploy-banner");
    banner_.append(bannerIcon_);
    bannerText_.set_xalign(0);
    bannerText_.set_wrap(true);
    bannerText_.set_hexpand(true);
    bannerText_.add_css_class("qv-callout");
    banner_.append(bannerText_);
    body->append(banner_);

    close_.set_label("Close");
    close_.set_has_frame(false);
    close_.signal_clicked().connect([this] { close(); });
    triggerLabel_.append(spinner_);
    triggerLabel_.append(*SymbolIcon::image("paperplane.fill", 14));
    triggerLabel_.append(*Gtk::make_managed<Gtk::Label>("Trigger Deploy"));
    trigger_.set_child(triggerLabel_);
    PrimaryButtonStyle{true, false}.apply(trigger_);
    a11y::setLabel(trigger_, "Trigger Deploy");
    trigger_.signal_clicked().connect([this] { controller_->trigger(); });
    auto& footer = footerRow(close_, {&trigger_});
    footer.set_margin(16);
    setParts(title, {body}, footer);

    changes_ = controller_->signalChanged().connect([this] { render(); });
    render();
    controller_->appeared();
}

DeploymentSheet::~DeploymentSheet() { changes_.disconnect(); }

void DeploymentSheet::render() {
    rendering_ = true;
    if (hook_.get_text().raw() != controller_->hookURL()) hook_.set_text(controller_->hookURL());
    const auto& problem = controller_->hookProblem();
    hookProblem_.set_text(problem.value_or(""));
    hookProblem_.set_visible(problem.has_value());

    const auto& result = controller_->result();
    banner_.set_visible(result.has_value());
    if (result) {
        const bool success = deployResultIsSuccess(*result);
        bannerText_.set_text(result->note());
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
