#include "Views/Chat/AgentScreenView.h"

#include <glibmm/main.h>
#include <sigc++/adaptors/track_obj.h>

#include <algorithm>
#include <cmath>

#include "Controllers/Preview/PreviewController.h"
#include "DesignSystem/Components/Decorative.h"
#include "Views/Chat/ChatView.h"
#include "Views/Chat/PaneSplitter.h"
#include "Views/Preview/PreviewFactory.h"

namespace qv {

namespace {

void measureChild(Gtk::Widget& child, Gtk::Orientation orientation, int forSize, int& minimum,
                  int& natural) {
    int b1 = 0, b2 = 0;
    child.measure(orientation, forSize, minimum, natural, b1, b2);
}

}  // namespace

AgentScreenView::AgentScreenView(std::shared_ptr<AgentScreenController> controller,
                                 PreviewPages pages)
    : Glib::ObjectBase("QvAgentScreenView"),
      controller_(std::move(controller)),
      pages_(std::move(pages)) {
    a11y::layoutOnly(*this);
    add_css_class("qv-agent-screen");
    set_overflow(Gtk::Overflow::HIDDEN);
    set_hexpand(true);
    set_vexpand(true);
    chat_ = std::make_unique<ChatView>(controller_->chat());
    chat_->set_parent(*this);
    splitter_ = std::make_unique<PaneSplitter>();
    splitter_->set_parent(*this);
    splitter_->signalResize().connect(sigc::mem_fun(*this, &AgentScreenView::onResize));
    splitter_->signalResizeEnded().connect(sigc::mem_fun(*this, &AgentScreenView::onResizeEnded));
    splitter_->signalStep().connect(sigc::mem_fun(*this, &AgentScreenView::onStep));

    readPreferences();
    storedLayout_ = controller_->signalStoredLayout().connect(sigc::track_obj(
        [this] {
            readPreferences();
            syncPreview();
            queue_resize();
        },
        *this));
    previewRequested_ = controller_->signalPreviewRequested().connect(sigc::track_obj(
        [this] {
            showsPreview_ = true;
            syncPreview();
            queue_resize();
        },
        *this));
    syncPreview();

    // The agent asks for a page only while this screen is on screen.
    signal_map().connect(sigc::track_obj([this] { controller_->setOnScreen(true); }, *this));
    signal_unmap().connect(sigc::track_obj([this] { controller_->setOnScreen(false); }, *this));
    // A managed agent screen is destroyed by GTK, which checks for children before our destructor.
    destroyed_ = signal_destroy().connect(sigc::mem_fun(*this, &AgentScreenView::release));
}

AgentScreenView::~AgentScreenView() {
    // Deleting the view emits "destroy" from the base destructor, after its members are gone.
    destroyed_.disconnect();
    release();
}

void AgentScreenView::release() {
    storedLayout_.disconnect();
    previewRequested_.disconnect();
    paneWidthIdle_.disconnect();
    visibilityIdle_.disconnect();
    controller_->setOnScreen(false);
    if (preview_) {
        preview_->unparent();
        preview_ = nullptr;
    }
    if (splitter_ && splitter_->get_parent() == this) splitter_->unparent();
    if (chat_ && chat_->get_parent() == this) chat_->unparent();
}

void AgentScreenView::readPreferences() {
    if (!controller_->remembers()) return;
    showsPreview_ = controller_->storedPreviewVisible();
    // During a drag the width in memory leads; the stored one catches up when it ends.
    if (!splitter_->dragging()) storedWidth_ = controller_->storedAgentWidth();
}

void AgentScreenView::syncPreview() {
    // The preview exists only while it is switched on: a page the agent could use must be one
    // the user can see.
    if (showsPreview_ && !preview_) {
        preview_ = makePreviewView(controller_->makePreview(), true, pages_);
        preview_->insert_after(*this, *splitter_);
    } else if (!showsPreview_ && preview_) {
        preview_->unparent();
        preview_ = nullptr;
    }
}

void AgentScreenView::onResize(double width) {
    storedWidth_ = SplitMetrics::clampChat(width, available_);
    queue_resize();
}

void AgentScreenView::onStep(int direction) {
    // From the width in effect now, which keys pressed in quick succession have already moved
    // before the layout catches up.
    const double current = SplitMetrics::chatWidth(available_, storedWidth_);
    storedWidth_ =
        SplitMetrics::clampChat(current + direction * SplitMetrics::kAdjustStep, available_);
    splitter_->setWidths(storedWidth_, available_);
    queue_resize();
    onResizeEnded();
}

void AgentScreenView::onResizeEnded() { controller_->rememberAgentWidth(storedWidth_); }

Gtk::SizeRequestMode AgentScreenView::get_request_mode_vfunc() const {
    return Gtk::SizeRequestMode::CONSTANT_SIZE;
}

void AgentScreenView::measure_vfunc(Gtk::Orientation orientation, int, int& minimum, int& natural,
                                    int& minimumBaseline, int& naturalBaseline) const {
    minimumBaseline = naturalBaseline = -1;
    minimum = natural = 0;
    Gtk::Widget* shown = showsPreview_ ? preview_ : static_cast<Gtk::Widget*>(chat_.get());
    if (orientation == Gtk::Orientation::HORIZONTAL) {
        if (shown) measureChild(*shown, orientation, -1, minimum, natural);
        return;
    }
    for (Gtk::Widget* child : {static_cast<Gtk::Widget*>(chat_.get()), preview_}) {
        if (!child) continue;
        int childMin = 0, childNat = 0;
        measureChild(*child, orientation, -1, childMin, childNat);
        minimum = std::max(minimum, childMin);
        natural = std::max(natural, childNat);
    }
}

void AgentScreenView::size_allocate_vfunc(int width, int height, int) {
    available_ = width;
    layout_ = SplitMetrics::layout(width, showsPreview_, storedWidth_);
    const bool chatShown = layout_.mode != SplitMode::PreviewOnly;
    const bool split = layout_.mode == SplitMode::Split;
    // Child visibility takes effect in this layout; whether a pane exists at all (for assistive
    // technologies too) changes on the next turn, since visibility may not change mid-layout.
    chat_->set_child_visible(chatShown);
    splitter_->set_child_visible(split);
    if ((chat_->get_visible() != chatShown || splitter_->get_visible() != split) &&
        !visibilityIdle_.connected()) {
        visibilityIdle_ = Glib::signal_idle().connect(sigc::track_obj(
            [this] {
                chat_->set_visible(layout_.mode != SplitMode::PreviewOnly);
                splitter_->set_visible(layout_.mode == SplitMode::Split);
                return false;
            },
            *this));
    }
    splitter_->setWidths(layout_.chatWidth, width);

    auto allocate = [height](Gtk::Widget& child, int x, int w) {
        if (!child.get_visible()) return;
        int childMin = 0, childNat = 0;
        measureChild(child, Gtk::Orientation::HORIZONTAL, -1, childMin, childNat);
        child.size_allocate(Gtk::Allocation(x, 0, std::max(w, childMin), height), -1);
    };
    const int chatWidth = static_cast<int>(std::floor(layout_.chatWidth));
    if (chatShown) {
        allocate(*chat_, 0, chatWidth);
        // The pane's width rules change the next layout, never the one running.
        if (layout_.chatWidth != chat_->paneWidth() && !paneWidthIdle_.connected()) {
            paneWidthIdle_ = Glib::signal_idle().connect(sigc::track_obj(
                [this] {
                    chat_->setPaneWidth(layout_.chatWidth);
                    return false;
                },
                *this));
        }
    }
    if (split) {
        const int splitterWidth = static_cast<int>(SplitMetrics::kSplitterWidth);
        allocate(*splitter_, chatWidth, splitterWidth);
        if (preview_) {
            allocate(*preview_, chatWidth + splitterWidth, width - chatWidth - splitterWidth);
        }
    } else if (preview_ && layout_.mode == SplitMode::PreviewOnly) {
        allocate(*preview_, 0, width);
    }
}

}  // namespace qv
