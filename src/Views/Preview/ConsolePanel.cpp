/*
 * Mirrors the controller's console messages into a list store and shows them through a level
 * filter. Controller signals for logs and requests only schedule a sync; sync() then asks the tail
 * what changed since the last pass and applies just that to the store. The filter model sits
 * between the store and the list view, and its item changes decide whether the lines or the empty
 * text is on show. A choice in the picker goes to the controller first and comes back through
 * filterChanged(), so the controller holds the filter in force.
 */
#include "Views/Preview/ConsolePanel.h"

#include <gtkmm/image.h>
#include <gtkmm/separator.h>

#include <vector>

#include "Controllers/Preview/InspectorFormat.h"
#include "DesignSystem/Components/Accessible.h"
#include "DesignSystem/Components/LongText.h"
#include "DesignSystem/Components/SymbolDrawing.h"
#include "DesignSystem/Components/SymbolIcon.h"
#include "Views/Preview/InspectorItems.h"
#include "Views/Preview/InspectorRows.h"
#include "Views/Preview/SegmentedPicker.h"

namespace qv {

// What the list's filter reads; shared with GTK, which frees it with the filter.
struct ConsoleFilterState {
    InspectorController::ConsoleFilter filter = InspectorController::ConsoleFilter::All;
};

namespace {

// What a row's level symbol says to a screen reader, which cannot see its colour.
const char* levelName(ConsoleLog::Level level) {
    switch (level) {
        case ConsoleLog::Level::Log:
            return "Log";
        case ConsoleLog::Level::Info:
            return "Info";
        case ConsoleLog::Level::Warn:
            return "Warning";
        case ConsoleLog::Level::Error:
            return "Error";
    }
    return "Log";
}

const char* levelClass(ConsoleLog::Level level) {
    switch (level) {
        case ConsoleLog::Level::Log:
            return "qv-console-level-log";
        case ConsoleLog::Level::Info:
            return "qv-console-level-info";
        case ConsoleLog::Level::Warn:
            return "qv-console-level-warn";
        case ConsoleLog::Level::Error:
            return "qv-console-level-error";
    }
    return "qv-console-level-log";
}

// Called by GTK for an item to decide whether it is listed. Logs covers both Log and Info, so an
// Info line appears under All and Logs but not under Warnings or Errors.
gboolean passes(gpointer item, gpointer data) {
    const ConsoleLog::Level level = consoleItemLevel(G_OBJECT(item));
    switch (static_cast<const ConsoleFilterState*>(data)->filter) {
        case InspectorController::ConsoleFilter::All:
            return TRUE;
        case InspectorController::ConsoleFilter::Logs:
            return level == ConsoleLog::Level::Log || level == ConsoleLog::Level::Info;
        case InspectorController::ConsoleFilter::Warnings:
            return level == ConsoleLog::Level::Warn;
        case InspectorController::ConsoleFilter::Errors:
            return level == ConsoleLog::Level::Error;
    }
    return TRUE;
}

// One console line: the level's symbol in a narrow column, then the selectable text.
class ConsoleRow : public Gtk::Box {
public:
    ConsoleRow() : Gtk::Box(Gtk::Orientation::HORIZONTAL, 6) {
        add_css_class("qv-console-row");
        symbol_.set_pixel_size(11);
        symbol_.set_size_request(16, -1);
        symbol_.set_valign(Gtk::Align::START);
        symbol_.add_css_class("qv-console-symbol");
        text_.set_hexpand(true);
        text_.addLabelClass("qv-console-text");
        append(symbol_);
        append(text_);
    }

    // A list view reuses its rows for other items as it scrolls, so everything that depends on the
    // item has to be set again here.
    void showItem(GObject* item) {
        const ConsoleLog::Level level = consoleItemLevel(item);
        // Without this, a row that showed an error and now shows a warning would carry both level
        // classes. The pointer can be kept because levelClass() returns string literals.
        if (levelClass_ != nullptr) symbol_.remove_css_class(levelClass_);
        levelClass_ = levelClass(level);
        symbol_.add_css_class(levelClass_);
        symbol::show(symbol_, SymbolIcon::iconName(inspector_format::consoleSymbol(level)));
        a11y::setLabel(symbol_, levelName(level));
        // Page text, shown as plain text.
        text_.setText(consoleItemText(item));
    }

private:
    Gtk::Image symbol_;
    LongText text_;
    const char* levelClass_ = nullptr;
};

}  // namespace

ConsolePanel::ConsolePanel(std::shared_ptr<InspectorController> inspector)
    : Gtk::Box(Gtk::Orientation::VERTICAL, 0), inspector_(std::move(inspector)) {
    add_css_class("qv-console-panel");

    // Filter row.
    auto* filterRow = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::HORIZONTAL, 8);
    filterRow->add_css_class("qv-inspector-filter-row");
    std::vector<SegmentedPicker::Segment> segments;
    // Segments follow the order of kAllConsoleFilters, so a picker index is also an index into
    // that array; the selection handler and filterChanged() both rely on it.
    for (auto filter : InspectorController::kAllConsoleFilters) {
        segments.push_back({std::string(rawValue(filter)), ""});
    }
    picker_ = Gtk::make_managed<SegmentedPicker>(std::move(segments), 320);
    a11y::setLabel(*picker_, "Console filter");
    picker_->set_halign(Gtk::Align::START);
    filterRow->append(*picker_);
    auto* space = Gtk::make_managed<Gtk::Box>();
    space->set_hexpand(true);
    filterRow->append(*space);
    dropped_.add_css_class("qv-text-secondary");
    dropped_.set_valign(Gtk::Align::CENTER);
    dropped_.set_visible(false);
    filterRow->append(dropped_);
    chip_.add_css_class("qv-element-chip");
    chip_.set_valign(Gtk::Align::CENTER);
    chip_.set_visible(false);
    filterRow->append(chip_);
    append(*filterRow);
    append(*Gtk::make_managed<Gtk::Separator>(Gtk::Orientation::HORIZONTAL));

    // The mirror of the store, its filter and the list.
    store_ = gobj::adopt(g_list_store_new(consoleItemType()));  // (transfer full)
    // The filter's destroy callback deletes this state, so filterState_ may be used only while
    // filter_ is alive, and must not be deleted here.
    filterState_ = new ConsoleFilterState();
    filter_ = gobj::adopt(gtk_custom_filter_new(&passes, filterState_, [](gpointer data) {
        delete static_cast<ConsoleFilterState*>(data);
    }));
    // gtk_filter_list_model_new takes both references (transfer full).
    filtered_ = gobj::adopt(gtk_filter_list_model_new(G_LIST_MODEL(g_object_ref(store_.get())),
                                                      GTK_FILTER(g_object_ref(filter_.get()))));
    GtkListItemFactory* factory = inspectorRowFactory<ConsoleRow>();
    // The selection model consumes the reference it is given. The extra one leaves filtered_ valid
    // for counting rows and for the signal handler below.
    GtkNoSelection* selection = gtk_no_selection_new(G_LIST_MODEL(g_object_ref(filtered_.get())));
    // The view takes the selection model and the factory (transfer full).
    list_ = GTK_LIST_VIEW(gtk_list_view_new(GTK_SELECTION_MODEL(selection), factory));
    gtk_widget_add_css_class(GTK_WIDGET(list_), "qv-console-list");
    a11y::setLabel(GTK_WIDGET(list_), "Console messages");
    // With no horizontal scrolling, lines have to wrap to the panel's width.
    scroller_.set_policy(Gtk::PolicyType::NEVER, Gtk::PolicyType::AUTOMATIC);
    scroller_.set_overlay_scrolling(false);
    scroller_.set_vexpand(true);
    // The new list view starts with a floating reference, which the scrolled window takes over;
    // list_ is a plain pointer that owns nothing.
    gtk_scrolled_window_set_child(scroller_.gobj(), GTK_WIDGET(list_));

    empty_.set_text("No console output.");
    empty_.add_css_class("qv-text-secondary");
    empty_.set_valign(Gtk::Align::CENTER);
    empty_.set_halign(Gtk::Align::CENTER);
    body_.add(empty_, "empty");
    body_.add(scroller_, "lines");
    body_.set_vexpand(true);
    append(body_);

    // Covers both causes of a change in the visible rows, store edits and refiltering. The handler
    // holds a bare pointer to this panel, so its id is kept for the destructor to disconnect.
    itemsChanged_ = g_signal_connect_swapped(
        filtered_.get(), "items-changed",
        G_CALLBACK(+[](gpointer self) { static_cast<ConsolePanel*>(self)->updateEmpty(); }), this);

    picker_->signalSelected().connect([this](std::size_t index) {
        inspector_->setConsoleFilter(InspectorController::kAllConsoleFilters[index]);
    });
    logsConnection_ =
        inspector_->signalConsoleLogs().connect(sigc::mem_fun(*this, &ConsolePanel::scheduleSync));
    // A flood of requests drops messages too; the count is read at the next frame.
    requestsConnection_ = inspector_->signalNetworkRequests().connect(
        sigc::mem_fun(*this, &ConsolePanel::scheduleSync));
    filterConnection_ = inspector_->signalConsoleFilter().connect(
        sigc::mem_fun(*this, &ConsolePanel::filterChanged));
    elementConnection_ = inspector_->signalInspectedElement().connect(
        sigc::mem_fun(*this, &ConsolePanel::elementChanged));
    // Frames stop while the panel is off screen; catch up when it shows again.
    mapConnection_ = signal_map().connect(sigc::mem_fun(*this, &ConsolePanel::sync));

    // The signals report only later changes, so the present filter, element and messages are taken
    // in by hand once.
    filterChanged();
    elementChanged();
    sync();
}

// The controller is shared, and the list's selection model keeps its own reference to the filter
// model, so either may outlive the panel and must not call back into it.
ConsolePanel::~ConsolePanel() {
    logsConnection_.disconnect();
    requestsConnection_.disconnect();
    filterConnection_.disconnect();
    elementConnection_.disconnect();
    mapConnection_.disconnect();
    g_signal_handler_disconnect(filtered_.get(), itemsChanged_);
}

void ConsolePanel::scheduleSync() { nextSync_.request(); }

void ConsolePanel::sync() {
    // This pass takes in everything up to now, so a frame request still pending would only repeat
    // it. That matters when sync() is called directly, as on map.
    nextSync_.cancel();
    const std::string dropped = InspectorController::droppedText(inspector_->droppedMessages());
    if (dropped_.get_text().raw() != dropped) dropped_.set_text(dropped);
    dropped_.set_visible(!dropped.empty());
    const auto& logs = inspector_->consoleLogs();
    // The tail remembers how far the previous call got, so the step it returns has to be applied
    // to the store in full, or the two drift apart. For example, with 5 rows in the store,
    // droppedFront 2, appendFrom 3 and 6 logs now, rows 0 and 1 go, 3 stay, and logs 3 to 5 are
    // added, making 6.
    const auto step = tail_.advance(logs);
    const guint present = g_list_model_get_n_items(G_LIST_MODEL(store_.get()));
    guint removeAt = 0;
    guint removals = 0;
    if (step.reset) {
        removals = present;
    } else if (step.droppedFront > 0) {
        removals = static_cast<guint>(step.droppedFront);
    }
    // Removal is always from the front, where the oldest messages are, and comes before appending
    // so that the new rows land after the ones that stay. A reset removes every row present.
    if (removals > 0) g_list_store_splice(store_.get(), removeAt, removals, nullptr, 0);
    if (step.appendFrom >= logs.size()) return;
    // The callback's index counts from the first new message, hence the offset into logs.
    appendItems(store_.get(), logs.size() - step.appendFrom,
                [&](std::size_t i) { return newConsoleItem(logs[step.appendFrom + i]); });
}

void ConsolePanel::filterChanged() {
    const auto filter = inspector_->consoleFilter();
    for (std::size_t i = 0; i < std::size(InspectorController::kAllConsoleFilters); ++i) {
        if (InspectorController::kAllConsoleFilters[i] == filter) picker_->setSelected(i);
    }
    // filterApplied_ lets the first call through even when the filter equals the state's default,
    // so that the body gets its first page chosen.
    if (filterApplied_ && filterState_->filter == filter) return;
    filterApplied_ = true;
    filterState_->filter = filter;
    // DIFFERENT makes GTK test the items again, as the new filter may both admit and reject rows
    // compared with the old one. The state must already hold the new value at this point.
    gtk_filter_changed(GTK_FILTER(filter_.get()), GTK_FILTER_CHANGE_DIFFERENT);
    // Called directly because a refilter that leaves the rows as they were need not emit
    // items-changed.
    updateEmpty();
}

void ConsolePanel::elementChanged() {
    const auto& element = inspector_->inspectedElement();
    // With no element picked, the chip is hidden and its text cleared; a picked button element
    // reads "<button>".
    chip_.set_visible(element.has_value());
    // The tag comes from the page: plain text only.
    chip_.set_text(element ? "<" + element->tag + ">" : std::string());
}

void ConsolePanel::updateEmpty() { body_.set_visible_child(showsEmptyText() ? "empty" : "lines"); }

unsigned ConsolePanel::shownRows() const {
    return g_list_model_get_n_items(G_LIST_MODEL(filtered_.get()));
}

// Counts rows after filtering, so the empty text also appears when messages exist but none passes
// the current filter.
bool ConsolePanel::showsEmptyText() const { return shownRows() == 0; }

}  // namespace qv
