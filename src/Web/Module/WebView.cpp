#include "Web/Module/WebView.h"

#include <gio/gio.h>

#include <utility>

#include "Web/Module/PageMessage.h"

namespace qv {
namespace {

constexpr const char* kInspectorScriptResource = "/app/quorvane/Quorvane/js/inspector.js";

std::string inspectorScript() {
    GBytes* bytes =
        g_resources_lookup_data(kInspectorScriptResource, G_RESOURCE_LOOKUP_FLAGS_NONE, nullptr);
    if (bytes == nullptr) return {};
    gsize size = 0;
    const auto* data = static_cast<const char*>(g_bytes_get_data(bytes, &size));
    std::string script(data, size);
    g_bytes_unref(bytes);
    return script;
}

}  // namespace

WebView::WebView(std::shared_ptr<BrowserController> browser, std::optional<std::string> url,
                 Uuid reloadToken)
    : browser_(std::move(browser)),
      url_(std::move(url)),
      reloadToken_(std::move(reloadToken)),
      handler_(std::make_shared<InspectorMessageHandler>(browser_->inspector())) {
    contentManager_ = gobj::adopt(webkit_user_content_manager_new());  // (transfer full)
    webkit_user_content_manager_register_script_message_handler(
        contentManager_.get(), std::string(InspectorMessageHandler::kName).c_str(), nullptr);
    messageHandler_ =
        g_signal_connect(contentManager_.get(), "script-message-received::qvInspector",
                         G_CALLBACK(&WebView::onScriptMessage), this);

    const std::string script = inspectorScript();
    WebKitUserScript* userScript =
        webkit_user_script_new(script.c_str(), WEBKIT_USER_CONTENT_INJECT_ALL_FRAMES,
                               WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr, nullptr);
    webkit_user_content_manager_add_script(contentManager_.get(), userScript);
    webkit_user_script_unref(userScript);

    // (transfer floating): the page takes the one strong reference that keeps the view alive.
    auto* view = WEBKIT_WEB_VIEW(
        g_object_new(WEBKIT_TYPE_WEB_VIEW, "user-content-manager", contentManager_.get(), nullptr));
    g_object_ref_sink(view);
    page_ = std::make_shared<WebKitPage>(view);
    g_object_unref(view);

    gtk_widget_set_hexpand(GTK_WIDGET(view), TRUE);
    gtk_widget_set_vexpand(GTK_WIDGET(view), TRUE);
    gtk_box_append(gobj(), GTK_WIDGET(view));

    // The browser's address follows the page's own navigations, so readers can tell whose
    // records the store holds.
    uriHandler_ = g_signal_connect(view, "notify::uri", G_CALLBACK(&WebView::onUriChanged), this);
    failHandler_ = g_signal_connect(view, "load-failed", G_CALLBACK(&WebView::onLoadFailed), this);

    load();
    // Screens make a new view each time they show; what an earlier view's page reported must
    // not add to this page's records.
    browser_->inspector()->reset();
    browser_->registerPage(page_);

    // The picking switch lives in the shared store; every change is pushed into this page.
    inspectModeConnection_ =
        browser_->inspector()->signalInspectMode().connect(sigc::mem_fun(*this, &WebView::update));
    signal_map().connect(sigc::mem_fun(*this, &WebView::update));
}

WebView::~WebView() {
    inspectModeConnection_.disconnect();
    g_signal_handler_disconnect(page_->view(), uriHandler_);
    g_signal_handler_disconnect(page_->view(), failHandler_);
    g_signal_handler_disconnect(contentManager_.get(), messageHandler_);
    webkit_user_content_manager_unregister_script_message_handler(
        contentManager_.get(), std::string(InspectorMessageHandler::kName).c_str(), nullptr);
    setPickingInNewDocuments(false);
    // Each view has a web process of its own (tens of megabytes) that WebKit neither ends nor
    // reuses once the view is gone; a page call still waiting then fails instead.
    webkit_web_view_terminate_web_process(page_->view());
}

void WebView::onUriChanged(WebKitWebView*, GParamSpec*, gpointer self) {
    auto* view = static_cast<WebView*>(self);
    if (view->browser_->page() == view->page_) view->browser_->registerPage(view->page_);
}

gboolean WebView::onLoadFailed(WebKitWebView*, WebKitLoadEvent, const char* uri, GError* error,
                               gpointer self) {
    auto* view = static_cast<WebView*>(self);
    const bool cancelled =
        g_error_matches(error, WEBKIT_NETWORK_ERROR, WEBKIT_NETWORK_ERROR_CANCELLED);
    const std::string address = uri != nullptr ? uri : "";
    // Handled in every case: left to WebKit, its own error page would be committed under the
    // failed address, where audits and the next load would take it for the site.
    if (cancelled && view->page_->stoppedByTimeLimit()) {
        view->loadFailed_.emit(kTimedOutMessage, address);
    } else if (!cancelled && error != nullptr && error->domain != WEBKIT_POLICY_ERROR) {
        // A refused or interrupted navigation leaves the current page in place.
        view->loadFailed_.emit(error->message != nullptr ? error->message : "", address);
    }
    return TRUE;
}

void WebView::setPickingInNewDocuments(bool on) {
    if (pickingScript_ != nullptr) {
        webkit_user_content_manager_remove_script(contentManager_.get(), pickingScript_);
        webkit_user_script_unref(pickingScript_);
        pickingScript_ = nullptr;
    }
    if (!on) return;
    // Added after the inspector script, so it runs once the picker exists.
    pickingScript_ =
        webkit_user_script_new("window.__qvSetInspect && window.__qvSetInspect(true);",
                               WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                               WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr, nullptr);
    webkit_user_content_manager_add_script(contentManager_.get(), pickingScript_);
}

std::string WebView::requestUrl(const std::optional<std::string>& url) {
    return url.value_or("about:blank");
}

void WebView::setUrl(std::optional<std::string> url) {
    url_ = std::move(url);
    update();
}

void WebView::setReloadToken(Uuid reloadToken) {
    reloadToken_ = std::move(reloadToken);
    update();
}

void WebView::setZoom(double zoom) { webkit_web_view_set_zoom_level(page_->view(), zoom); }

void WebView::load() {
    page_->load(requestUrl(url_));
    lastToken_ = reloadToken_;
    lastURL_ = url_;
}

void WebView::update() {
    browser_->registerPage(page_);
    if (url_ != lastURL_ || lastToken_ != reloadToken_) {
        load();
        browser_->inspector()->reset();
    }
    const bool inspect = browser_->inspector()->inspectMode();
    if (inspect != lastInspect_) {
        lastInspect_ = inspect;
        // A reload or a new address starts a new document; it must pick too.
        setPickingInNewDocuments(inspect);
        const char* call = inspect ? "window.__qvSetInspect && window.__qvSetInspect(true);"
                                   : "window.__qvSetInspect && window.__qvSetInspect(false);";
        webkit_web_view_evaluate_javascript(page_->view(), call, -1, nullptr, nullptr, nullptr,
                                            nullptr, nullptr);
    }
}

void WebView::onScriptMessage(WebKitUserContentManager*, JSCValue* value, gpointer self) {
    // Bounded before it is written out: writing out a page's megabytes whole froze the window.
    std::optional<std::string> json = page_message::boundedJson(value);
    if (!json) return;
    static_cast<WebView*>(self)->handler_->didReceive(InspectorMessageHandler::kName, *json);
}

}  // namespace qv
