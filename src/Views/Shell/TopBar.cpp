/*
 * Lays the top bar out in a left, a centre and a right part and keeps its controls in step with
 * the layout, the open popover, the agent's status and the commands' state. A button with a
 * popover only emits a request; it looks open once setOpenPopover reports the popover back.
 * Destination and preview buttons name a command and are restyled when that command's state
 * changes, not by the click. The last project, model and status are kept, so a new layout can draw
 * them again without the caller's help.
 */
#include "Views/Shell/TopBar.h"

#include <gtkmm/image.h>

#include "DesignSystem/Components/Accessible.h"
#include "DesignSystem/Components/Labels.h"
#include "DesignSystem/Components/LivingTabMark.h"
#include "DesignSystem/Components/SymbolIcon.h"
#include "DesignSystem/Components/Typography.h"
#include "Views/Shell/RunCommand.h"
#include "Views/Shell/TopBarChrome.h"

namespace qv {
namespace {

// An item keeps the width of its semibold label, so that it does not grow when it turns active.
constexpr double kItemLabelPadding = 21 + 20;

// The enum's value serves as the index into items_ and itemLabels_, so the destinations must count
// up from zero without gaps and stay within both arrays.
size_t indexOf(Destination destination) { return static_cast<size_t>(destination); }

// The box owns the label, so the pointer handed out through `labelOut` is good only as long as the
// box is.
Gtk::Box* iconAndLabel(std::string_view symbol, int symbolSize, const std::string& text,
                       Gtk::Label** labelOut = nullptr) {
    auto* content = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::HORIZONTAL, 6);
    content->set_halign(Gtk::Align::CENTER);
    content->append(*SymbolIcon::image(symbol, symbolSize));
    Gtk::Label& caption = label(text, {.classes = {"qv-type-control"}});
    content->append(caption);
    if (labelOut) *labelOut = &caption;
    return content;
}

}  // namespace

TopBar::TopBar() {
    add_css_class("qv-top-bar");
    set_child(bar_);
    bar_.add_css_class("qv-top-bar-inner");
    bar_.set_hexpand(true);
    buildLeft();
    buildCentre();
    buildRight();
    applyLayout();
    // Until now no layout had been applied. From here on setLayout may skip one that equals the
    // current layout.
    built_ = true;
}

TopBar::~TopBar() {
    // Unparented as the bar goes, the buttons hear their command's state no more and report it.
    for (auto& connection : commandStates_) connection.disconnect();
}

// The project and model controls are given a width, not a density, so each density stands for one
// fixed number. They change in steps when the density does, not with every pixel of the bar.
// Minimal has no threshold of its own and gives 0.
double TopBar::representativeWidth(TopBarMetrics::Density density) {
    switch (density) {
        case TopBarMetrics::Density::Spacious:
            return TopBarMetrics::spaciousWidth;
        case TopBarMetrics::Density::Standard:
            return TopBarMetrics::standardWidth;
        case TopBarMetrics::Density::Reduced:
            return TopBarMetrics::reducedWidth;
        case TopBarMetrics::Density::Tight:
            return TopBarMetrics::tightWidth;
        case TopBarMetrics::Density::Minimal:
            return 0;
    }
    return 0;
}

void TopBar::buildLeft() {
    leftClip_.setChild(&left_);
    leftClip_.set_hexpand(true);
    left_.set_halign(Gtk::Align::START);
    left_.set_valign(Gtk::Align::CENTER);
    left_.append(startControls_);

    brand_.add_css_class("qv-top-bar-brand");
    brand_.set_valign(Gtk::Align::CENTER);
    brand_.append(*Gtk::make_managed<LivingTabMark>(28, LivingTabMark::Style::Gradient, false));
    wordmark_.set_text("Quorvane");
    wordmark_.add_css_class("qv-top-bar-wordmark");
    wordmark_.add_css_class("qv-type-wordmark");
    brand_.append(wordmark_);
    a11y::setLabel(brand_, "Quorvane");
    left_.append(brand_);
    left_.append(*top_bar_chrome::divider());

    project_.signal_clicked().connect([this] { toggle_.emit(TopBarPopoverKind::Project); });
    left_.append(project_);
    bar_.set_start_widget(leftClip_);
}

void TopBar::buildCentre() {
    centre_.set_valign(Gtk::Align::CENTER);
    row_.add_css_class("qv-top-bar-destinations");
    a11y::setLabel(row_, "Destinations");
    for (Destination d : kAllDestinations) {
        CommandButton& item = items_[indexOf(d)];
        top_bar_chrome::style(item, 9, TopBarEmphasis::Quiet);
        item.add_css_class("qv-tb-item");
        item.set_child(
            *iconAndLabel(icon(d), 15, std::string(shortTitle(d)), &itemLabels_[indexOf(d)]));
        // Measured in the weight of the active state, whatever the item shows now. A label 50.6
        // wide gives 50.6 + 41 = 91.6, and the cast below asks for 91.
        const double width =
            Typography::width(std::string(shortTitle(d)), 13, FontWeight::Semibold) +
            kItemLabelPadding;
        item.set_size_request(static_cast<int>(width), 32);
        item.set_tooltip_text(std::string(title(d)));
        a11y::setLabel(item, std::string(title(d)));
        nameCommand(item, commands::show(d));
        // The connection is kept so that the destructor can cut it before the buttons are taken
        // down. The handler passes only which item changed; showDestination reads the state from
        // the button.
        commandStates_.push_back(item.signalActive().connect([this, d] { showDestination(d); }));
        row_.append(item);
    }
    centre_.append(row_);

    top_bar_chrome::style(selector_, 10, TopBarEmphasis::Resting);
    selector_.add_css_class("qv-tb-selector");
    selector_.set_tooltip_text("Go to a destination");
    selector_.set_valign(Gtk::Align::CENTER);
    selector_.signal_clicked().connect([this] { toggle_.emit(TopBarPopoverKind::Navigation); });
    centre_.append(selector_);
    bar_.set_center_widget(centre_);
    // The signal tells only of changes made after it was connected, so the first look of each item
    // is set here. It needs the labels that the loop above stored.
    for (Destination d : kAllDestinations) showDestination(d);
    // showDestination redraws the selector only when the destination changes, so the selector gets
    // its first content here.
    updateSelector();
}

void TopBar::buildRight() {
    right_.set_halign(Gtk::Align::END);
    right_.set_valign(Gtk::Align::CENTER);
    right_.set_hexpand(true);

    status_.signal_clicked().connect([this] { toggle_.emit(TopBarPopoverKind::Status); });
    right_.append(status_);
    model_.signal_clicked().connect([this] { toggle_.emit(TopBarPopoverKind::Model); });
    right_.append(model_);

    viewDivider_ = top_bar_chrome::divider();
    right_.append(*viewDivider_);
    viewGroup_.add_css_class("qv-tb-group");
    viewGroup_.add_css_class("qv-r11");
    viewGroup_.set_size_request(-1, 36);
    viewGroup_.set_valign(Gtk::Align::CENTER);
    a11y::setLabel(viewGroup_, "Workspace view");
    auto previewControl = [this](const std::string& title, std::string_view symbol,
                                 const commands::Invocation& command) {
        auto* button = Gtk::make_managed<CommandButton>();
        top_bar_chrome::makeIconButton(*button, title, symbol, 8);
        nameCommand(*button, command);
        // The three buttons share one handler that reads them all again, so whichever reports
        // first brings the whole group up to date.
        commandStates_.push_back(button->signalActive().connect([this] { updateViewControls(); }));
        return button;
    };
    // Choosing the pane already shown changes nothing; the toggle flips it.
    conversationOnly_ =
        previewControl("Conversation only", "rectangle", {commands::kPreview, false});
    conversationAndPreview_ = previewControl("Conversation and live preview", "rectangle.split.2x1",
                                             {commands::kPreview, true});
    viewGroup_.append(*conversationOnly_);
    viewGroup_.append(*conversationAndPreview_);
    right_.append(viewGroup_);
    previewToggle_ = previewControl("Hide live preview", "rectangle.split.2x1",
                                    commands::plain(commands::kTogglePreview));
    right_.append(*previewToggle_);

    top_bar_chrome::style(primaryButton_, 10, TopBarEmphasis::Accent);
    primaryButton_.set_valign(Gtk::Align::CENTER);
    primaryContent_.set_halign(Gtk::Align::CENTER);
    primaryLabel_.add_css_class("qv-type-control");
    primaryButton_.set_child(primaryContent_);
    // One signal serves both faces of the button and does not say which one was showing, so the
    // listener must itself know whether to stop a run or start a change.
    primaryButton_.signal_clicked().connect([this] { primary_.emit(); });
    right_.append(primaryButton_);

    overflow_ = top_bar_chrome::iconButton("More actions", "ellipsis", 9);
    overflow_->signal_clicked().connect([this] { toggle_.emit(TopBarPopoverKind::Overflow); });
    right_.append(*overflow_);
    right_.append(endControls_);
    bar_.set_end_widget(right_);
    // Kept for last: updateViewControls dereferences the divider and the three preview buttons,
    // which exist only from here on.
    updatePrimary();
    updateViewControls();
}

Gtk::Widget& TopBar::trigger(TopBarPopoverKind kind) {
    switch (kind) {
        case TopBarPopoverKind::Project:
            return project_;
        case TopBarPopoverKind::Navigation:
            return selector_;
        case TopBarPopoverKind::Model:
            return model_;
        case TopBarPopoverKind::Status:
            return status_;
        case TopBarPopoverKind::Overflow:
            return *overflow_;
    }
    // Reached only by a value outside the enum, since each kind returns above.
    return *overflow_;
}

CommandButton& TopBar::destinationButton(Destination destination) {
    return items_[indexOf(destination)];
}

void TopBar::showDestination(Destination destination) {
    CommandButton& item = items_[indexOf(destination)];
    const bool active = item.active();
    top_bar_chrome::setEmphasis(item, active ? TopBarEmphasis::Selected : TopBarEmphasis::Quiet);
    Gtk::Label& label = *itemLabels_[indexOf(destination)];
    // One class is exchanged for the other, so the label never carries both weights. The item does
    // not change width, as room for the heavier one was set aside in buildCentre.
    label.remove_css_class(active ? "qv-type-control" : "qv-type-heading");
    label.add_css_class(active ? "qv-type-heading" : "qv-type-control");
    a11y::setSelected(item, active);
    a11y::setDescription(item, active ? "Current page" : "");
    // Only the item that turns active moves destination_; the one that turns inactive changes just
    // its own look. When the user switches pages, it therefore does not matter which of the two
    // reports first.
    if (active && destination != destination_) {
        destination_ = destination;
        updateSelector();
    }
}

// Makes new content each time, and set_child drops the old one. Besides a new destination, opening
// or closing a popover leads here too, as the emphasis and the expanded state are set here.
void TopBar::updateSelector() {
    Gtk::Label* label = nullptr;
    auto* content =
        iconAndLabel(icon(destination_), 15, std::string(shortTitle(destination_)), &label);
    // Relies on iconAndLabel putting the icon before the caption. In the same way the chevron has
    // to be appended before get_last_child can find it.
    content->get_first_child()->add_css_class("qv-tb-selector-icon");
    content->append(*SymbolIcon::image("chevron.down", 10));
    content->get_last_child()->add_css_class("qv-tb-chevron");
    content->set_margin_start(10);
    content->set_margin_end(10);
    content->set_size_request(-1, 34);
    selector_.set_child(*content);
    const bool open = open_ == TopBarPopoverKind::Navigation;
    a11y::setLabel(selector_, "Destination: " + std::string(title(destination_)));
    top_bar_chrome::setEmphasis(selector_,
                                open ? TopBarEmphasis::Selected : TopBarEmphasis::Resting);
    top_bar_chrome::setExpanded(selector_, open);
}

// No value means that no popover is open. Each trigger compares its own kind with this one value,
// so opening another popover also closes the look of the one before.
void TopBar::setOpenPopover(std::optional<TopBarPopoverKind> open) {
    open_ = open;
    updateSelector();
    top_bar_chrome::setIconSelected(*overflow_, open == TopBarPopoverKind::Overflow);
    top_bar_chrome::setExpanded(*overflow_, open == TopBarPopoverKind::Overflow);
    // Empty until the first setProject, so the control is not drawn from a made-up project. The
    // model below works the same way.
    if (projectModel_) setProject(*projectModel_);
    if (modelSelection_) setModel(*modelSelection_);
    status_.update(statusValue_, layout_.statusLabel, open == TopBarPopoverKind::Status);
}

void TopBar::setStatus(AgentStatusPresentation status, bool running) {
    statusValue_ = status;
    status_.update(status, layout_.statusLabel, open_ == TopBarPopoverKind::Status);
    // The button depends on the status only through `running`, so a change of status within one
    // run does not rebuild it.
    if (running != running_) {
        running_ = running;
        updatePrimary();
    }
}

void TopBar::setProject(const ProjectControlModel& project) {
    // setOpenPopover and applyLayout pass in the stored value itself, so this can assign the
    // project to itself and the type has to allow that. The same goes for setModel.
    projectModel_ = project;
    project_.update(project, representativeWidth(layout_.density),
                    open_ == TopBarPopoverKind::Project);
}

void TopBar::setModel(const ModelSelection& selection) {
    modelSelection_ = selection;
    model_.update(selection, representativeWidth(layout_.density),
                  open_ == TopBarPopoverKind::Model);
}

// The icon is managed and goes when it is removed, so a new one is made each time. primaryLabel_
// is a member: it survives the removal and can be added again.
void TopBar::updatePrimary() {
    while (Gtk::Widget* child = primaryContent_.get_first_child()) primaryContent_.remove(*child);
    Gtk::Image* image = SymbolIcon::image(running_ ? "stop.fill" : "plus", running_ ? 12 : 16);
    primaryContent_.append(*image);
    primaryLabel_.set_text(running_ ? "Stop" : "New");
    if (layout_.primaryLabel) primaryContent_.append(primaryLabel_);
    primaryButton_.set_size_request(layout_.primaryLabel ? 78 : 34, 34);
    const char* title = running_ ? "Stop the agent" : "New change";
    // When the layout drops the label, only a 34 by 34 icon is left, and the tooltip and the
    // accessible label are what still tell Stop from New.
    a11y::setTooltip(primaryButton_, title);
    a11y::setLabel(primaryButton_, title);
    top_bar_chrome::setEmphasis(
        primaryButton_, running_ ? TopBarEmphasis::SemanticWarning : TopBarEmphasis::Accent);
}

void TopBar::updateViewControls() {
    const auto controls = layout_.viewControls;
    viewDivider_->set_visible(controls != TopBarLayout::ViewControls::None);
    viewGroup_.set_visible(controls == TopBarLayout::ViewControls::Group);
    previewToggle_->set_visible(controls == TopBarLayout::ViewControls::Toggle);
    // Controls that the layout hides are updated too, so a later switch between the group and the
    // toggle shows the right state at once.
    for (CommandButton* control : {conversationOnly_, conversationAndPreview_, previewToggle_}) {
        top_bar_chrome::setIconSelected(*control, control->active());
    }
    const char* toggleTitle = previewToggle_->active() ? "Hide live preview" : "Show live preview";
    a11y::setTooltip(*previewToggle_, toggleTitle);
    a11y::setLabel(*previewToggle_, toggleTitle);
}

void TopBar::setLayout(const TopBarLayout& layout) {
    if (built_ && layout == layout_) return;
    layout_ = layout;
    applyLayout();
}

void TopBar::applyLayout() {
    set_size_request(-1, layout_.height);
    wordmark_.set_visible(layout_.wordmark);
    const bool row = layout_.centre == TopBarLayout::Centre::DestinationRow;
    row_.set_visible(row);
    // Exactly one of the row and the selector is visible. Both are kept up to date while hidden,
    // so changing over needs no rebuild.
    selector_.set_visible(!row);
    status_.update(statusValue_, layout_.statusLabel, open_ == TopBarPopoverKind::Status);
    updatePrimary();
    updateViewControls();
    // The density may have changed, and with it the width these two controls are given, so they
    // are worked out again from the stored values.
    if (projectModel_) setProject(*projectModel_);
    if (modelSelection_) setModel(*modelSelection_);
}

}  // namespace qv
