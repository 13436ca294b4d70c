/*
 * Shows the controller's captured requests in a GTK list view whose rows are reused as it scrolls.
 * The request signal only asks for a sync, while mapping the panel and building it run the sync at
 * once. The sync asks the tail tracker what changed since the last pass, then removes rows from
 * the front of the store and appends new ones at its end, so unchanged rows stay in place. It ends
 * by choosing between the list and the empty text.
 */
#include "Views/Preview/NetworkPanel.h"

#include <vector>

#include "Controllers/Preview/InspectorFormat.h"
#include "DesignSystem/Components/Accessible.h"
#include "Views/Preview/InspectorItems.h"
#include "Views/Preview/InspectorRows.h"

namespace qv {
namespace {

// Turns a theme colour into a style class; a tint that matches none of the four counts as pending.
// The results are string literals, so a row can keep the bare pointer.
const char* tintClass(ThemeToken tint) {
    if (tint == Theme::success) return "qv-request-status-success";
    if (tint == Theme::info) return "qv-request-status-info";
    if (tint == Theme::warning) return "qv-request-status-warning";
    if (tint == Theme::danger) return "qv-request-status-danger";
    return "qv-request-status-pending";
}

// One request: method, path over host, then size, duration and status at the trailing end.
class RequestRow : public Gtk::Box {
public:
    RequestRow() : Gtk::Box(Gtk::Orientation::HORIZONTAL, 12) {
        add_css_class("qv-request-row");
        // Fixed minimum widths here and on the duration and status keep those columns lined up
        // from row to row; -1 leaves the height to the label.
        method_.set_size_request(44, -1);
        method_.set_xalign(0);
        method_.add_css_class("qv-request-method");
        auto* address = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::VERTICAL, 1);
        address->set_hexpand(true);
        address->set_valign(Gtk::Align::CENTER);
        for (Gtk::Label* line : {&path_, &host_}) {
            line->set_xalign(0);
            // Long paths and hosts are cut with an ellipsis, which lets a row shrink to the pane,
            // as the list never scrolls sideways.
            line->set_ellipsize(Pango::EllipsizeMode::END);
            line->set_single_line_mode(true);
            address->append(*line);
        }
        path_.add_css_class("qv-request-path");
        host_.add_css_class("qv-request-host");
        size_.add_css_class("qv-request-figure");
        duration_.add_css_class("qv-request-figure");
        duration_.set_size_request(56, -1);
        duration_.set_xalign(1);
        status_.add_css_class("qv-request-status");
        status_.set_size_request(34, -1);
        status_.set_xalign(1);
        append(method_);
        append(*address);
        append(size_);
        append(duration_);
        append(status_);
    }

    void showItem(GObject* item) {
        const NetworkRequest& request = requestItemValue(item);
        // Everything here is page content: plain text only.
        method_.set_text(request.method);
        const auto lines = inspector_format::pathAndHost(request.url);
        path_.set_text(lines.path);
        host_.set_text(lines.host);
        // The row may still hold the last request's figures, so a missing size or duration hides
        // its label rather than leaving the old text on show.
        size_.set_visible(request.sizeBytes.has_value());
        if (request.sizeBytes) size_.set_text(inspector_format::byteString(*request.sizeBytes));
        duration_.set_visible(request.durationMs.has_value());
        if (request.durationMs) {
            duration_.set_text(inspector_format::durationText(*request.durationMs));
        }
        status_.set_text(inspector_format::statusText(request.status));
        // The old tint has to go first, or a reused row would carry two status classes. The
        // pointer is null only before the first item is shown.
        if (tintClass_ != nullptr) status_.remove_css_class(tintClass_);
        tintClass_ = tintClass(inspector_format::statusTint(request.status));
        status_.add_css_class(tintClass_);
    }

    Glib::ustring statusText() const { return status_.get_text(); }

private:
    Gtk::Label method_;
    Gtk::Label path_;
    Gtk::Label host_;
    Gtk::Label size_;
    Gtk::Label duration_;
    Gtk::Label status_;
    const char* tintClass_ = nullptr;
};

}  // namespace

NetworkPanel::NetworkPanel(std::shared_ptr<InspectorController> inspector)
    : inspector_(std::move(inspector)) {
    add_css_class("qv-network-panel");
    store_ = gobj::adopt(g_list_store_new(requestItemType()));  // (transfer full)
    GtkListItemFactory* factory = inspectorRowFactory<RequestRow>();
    // The selection model takes over the reference it is given, so an extra one is made and store_
    // keeps its own.
    GtkNoSelection* selection = gtk_no_selection_new(G_LIST_MODEL(g_object_ref(store_.get())));
    // The view takes the selection model and the factory (transfer full).
    list_ = GTK_LIST_VIEW(gtk_list_view_new(GTK_SELECTION_MODEL(selection), factory));
    gtk_widget_add_css_class(GTK_WIDGET(list_), "qv-network-list");
    a11y::setLabel(GTK_WIDGET(list_), "Network requests");
    scroller_.set_policy(Gtk::PolicyType::NEVER, Gtk::PolicyType::AUTOMATIC);
    scroller_.set_overlay_scrolling(false);
    gtk_scrolled_window_set_child(scroller_.gobj(), GTK_WIDGET(list_));

    empty_.set_text("No network requests captured. Interact with the page to see traffic.");
    empty_.set_wrap(true);
    empty_.set_justify(Gtk::Justification::CENTER);
    empty_.add_css_class("qv-text-secondary");
    empty_.set_valign(Gtk::Align::CENTER);
    empty_.set_halign(Gtk::Align::CENTER);
    add(empty_, "empty");
    add(scroller_, "requests");
    set_vexpand(true);

    requestsConnection_ = inspector_->signalNetworkRequests().connect(
        sigc::mem_fun(*this, &NetworkPanel::scheduleSync));
    // Brings the list up to date as soon as the panel appears, without waiting for another request
    // to arrive.
    mapConnection_ = signal_map().connect(sigc::mem_fun(*this, &NetworkPanel::sync));
    // Picks up requests that were captured before this panel was made.
    sync();
}

NetworkPanel::~NetworkPanel() {
    requestsConnection_.disconnect();
    mapConnection_.disconnect();
}

void NetworkPanel::scheduleSync() { nextSync_.request(); }

void NetworkPanel::sync() {
    // This pass covers whatever a pending request was for, so that request is withdrawn.
    nextSync_.cancel();
    const auto& requests = inspector_->networkRequests();
    const auto step = tail_.advance(requests);
    const guint present = g_list_model_get_n_items(G_LIST_MODEL(store_.get()));
    // A reset empties the store; otherwise the rows to drop are capped at the rows present, since
    // a splice past the end is an error in GLib. With 100 rows and 3 dropped, rows 0 to 2 go.
    const guint removals =
        step.reset ? present
                   : static_cast<guint>(std::min<std::size_t>(step.droppedFront, present));
    if (removals > 0) g_list_store_splice(store_.get(), 0, removals, nullptr, 0);
    if (step.appendFrom < requests.size()) {
        // appendItems counts from 0, so the start is added back: with 100 requests and appendFrom
        // at 97, i runs from 0 to 2 and reads requests 97 to 99.
        appendItems(store_.get(), requests.size() - step.appendFrom,
                    [&](std::size_t i) { return newRequestItem(requests[step.appendFrom + i]); });
    }
    set_visible_child(showsEmptyText() ? "empty" : "requests");
}

// Counts the items in the store, not the row widgets on screen, of which the list view makes fewer
// for a long list.
unsigned NetworkPanel::shownRows() const {
    return g_list_model_get_n_items(G_LIST_MODEL(store_.get()));
}

}  // namespace qv
