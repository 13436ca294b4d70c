/*
 * Fills a sheet with the outcome of a site audit and keeps it in step with its controller. The
 * constructor looks up the widgets named in the layout, adds the score ring and the symbols,
 * subscribes to the controller's change signal and then renders once itself. From then on each
 * change runs the same full render, which reads the summary and the findings afresh and replaces
 * the badges and cards. The helpers at the top turn a severity into style classes and a spoken
 * name for one finding's card.
 */
#include "Views/Preview/AuditSheet.h"

#include <gtkmm/image.h>

#include "Controllers/Preview/AuditSummary.h"
#include "DesignSystem/Components/Badge.h"
#include "DesignSystem/Components/ButtonStyles.h"
#include "DesignSystem/Components/CommandCard.h"
#include "DesignSystem/Components/Labels.h"
#include "DesignSystem/Components/SymbolIcon.h"
#include "Platform/Core/Text.h"
#include "Views/Preview/ScoreRing.h"
#include "Views/Shared/Layout.h"

namespace qv {
namespace {

const char* severityTintClass(SiteAuditIssue::Severity severity) {
    switch (severity) {
        case SiteAuditIssue::Severity::Critical:
            return "qv-preview-tint-danger";
        case SiteAuditIssue::Severity::Warning:
            return "qv-preview-tint-warning";
        case SiteAuditIssue::Severity::Info:
            return "qv-preview-tint-info";
    }
    // Reached only by a value outside the three cases, which then looks like Info. The switch has
    // no default, so a compiler can warn when a new severity is left out here.
    return "qv-preview-tint-info";
}

// What a finding's symbol says to a screen reader, which cannot see its colour.
const char* severityName(SiteAuditIssue::Severity severity) {
    switch (severity) {
        case SiteAuditIssue::Severity::Critical:
            return "Critical";
        case SiteAuditIssue::Severity::Warning:
            return "Warning";
        case SiteAuditIssue::Severity::Info:
            return "Info";
    }
    return "Info";
}

const char* severityCardClass(SiteAuditIssue::Severity severity) {
    switch (severity) {
        case SiteAuditIssue::Severity::Critical:
            return "qv-issue-critical";
        case SiteAuditIssue::Severity::Warning:
            return "qv-issue-warning";
        case SiteAuditIssue::Severity::Info:
            return "qv-issue-info";
    }
    return "qv-issue-info";
}

// One finding on a card whose edge takes the severity's colour.
Gtk::Widget* issueRow(const SiteAuditIssue& issue) {
    auto* row = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::HORIZONTAL, 12);
    auto* symbol =
        SymbolIcon::image(severitySymbol(issue.severity), 18, severityName(issue.severity));
    // The symbol is drawn at 18 in a column at least 26 wide, so the texts of different cards
    // start at the same place even if their symbols differ in width.
    symbol->set_size_request(26, -1);
    symbol->set_valign(Gtk::Align::START);
    symbol->add_css_class(severityTintClass(issue.severity));
    row->append(*symbol);
    auto* text = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::VERTICAL, 3);
    text->set_hexpand(true);
    text->append(textLabel(issue.title, {"qv-issue-title"}, Pango::WrapMode::WORD_CHAR));
    text->append(textLabel(text::forDisplay(issue.detail), {"qv-callout", "qv-text-secondary"},
                           Pango::WrapMode::WORD_CHAR));
    row->append(*text);
    // The card is managed and has no parent yet: the caller has to put it in a container, which
    // then owns it.
    auto* card = Gtk::make_managed<CommandCard>(*row, 16);
    card->add_css_class("qv-issue-card");
    card->add_css_class(severityCardClass(issue.severity));
    return card;
}

}  // namespace

AuditSheet::AuditSheet(BaseObjectType* cobject, const Glib::RefPtr<Gtk::Builder>& builder,
                       std::shared_ptr<AuditController> controller)
    : Sheet(cobject),
      controller_(std::move(controller)),
      url_(layout::part<Gtk::Label>(builder, "url")),
      badges_(layout::part<Gtk::Box>(builder, "badges")),
      rows_(layout::part<Gtk::Box>(builder, "rows")),
      close_(layout::part<Gtk::Button>(builder, "close")),
      fix_(layout::part<Gtk::Button>(builder, "fix")) {
    // The ring starts without a score; the render at the end of the constructor sets it.
    ring_ = Gtk::make_managed<ScoreRing>(74, 26, std::nullopt, 0.2);
    layout::part<Gtk::Box>(builder, "header").prepend(*ring_);

    layout::part<Gtk::Box>(builder, "fixContent").prepend(*SymbolIcon::image("wand.and.stars", 14));
    PrimaryButtonStyle{true, false}.apply(fix_);
    // The sheet reports the press and nothing else; the presenter closes it.
    fix_.signal_clicked().connect([this] { controller_->fix(); });

    changed_ = controller_->signalChanged().connect(sigc::mem_fun(*this, &AuditSheet::render));
    render();
}

// The controller is shared and may outlive the sheet, so the connection is cut before the members
// that the render uses are destroyed.
AuditSheet::~AuditSheet() { changed_.disconnect(); }

// Can run any number of times: both boxes are emptied before they are filled again.
void AuditSheet::render() {
    const AuditSummary summary = controller_->summary();
    ring_->setScore(summary.score(), scoreTint(summary.score()));
    // The address is shown as it stands, on one line.
    url_.set_text(controller_->address());

    while (Gtk::Widget* child = badges_.get_first_child()) badges_.remove(*child);
    badgeTexts_.clear();
    // The order here is the order of the badges. A count of zero still gets its badge, so 2
    // critical, 0 warnings and 1 info make three.
    const std::pair<SiteAuditIssue::Severity, int> counts[] = {
        {SiteAuditIssue::Severity::Critical, summary.critical},
        {SiteAuditIssue::Severity::Warning, summary.warnings},
        {SiteAuditIssue::Severity::Info, summary.info},
    };
    for (const auto& [severity, count] : counts) {
        std::string text = severityBadgeText(severity, count);
        // Keeps a copy first, because the string is moved into the badge below.
        badgeTexts_.push_back(text);
        badges_.append(
            *Gtk::make_managed<Badge>(std::move(text), std::string(severitySymbol(severity)),
                                      Theme::adaptive(severityTint(severity)), std::nullopt));
    }

    while (Gtk::Widget* child = rows_.get_first_child()) rows_.remove(*child);
    for (const SiteAuditIssue& issue : controller_->issues()) rows_.append(*issueRow(issue));
    rowCount_ = controller_->issues().size();

    // Visibility is also the state that `fixButton()` reads: while the button is hidden it returns
    // null.
    fix_.set_visible(summary.canFix());
}

}  // namespace qv
