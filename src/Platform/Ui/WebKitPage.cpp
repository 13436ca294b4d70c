#include "Platform/Ui/WebKitPage.h"

#include <glibmm/main.h>

#include <chrono>

namespace qv {
namespace {

// WebKit has no per-request time limit, so a load that has not finished by then is stopped.
constexpr unsigned kLoadTimeoutSeconds = 60;

}  // namespace

WebKitPage::WebKitPage(WebKitWebView* view) : view_(WEBKIT_WEB_VIEW(g_object_ref(view))) {
    policyHandler_ =
        g_signal_connect(view_, "decide-policy", G_CALLBACK(&WebKitPage::onDecidePolicy), this);
    dialogHandler_ =
        g_signal_connect(view_, "script-dialog", G_CALLBACK(&WebKitPage::onScriptDialog), this);
    loadHandler_ =
        g_signal_connect(view_, "load-changed", G_CALLBACK(&WebKitPage::onLoadChanged), this);
}

WebKitPage::~WebKitPage() {
    loadWatchdog_.disconnect();
    g_signal_handler_disconnect(view_, policyHandler_);
    g_signal_handler_disconnect(view_, dialogHandler_);
    g_signal_handler_disconnect(view_, loadHandler_);
    g_object_unref(view_);
}

std::optional<std::string> WebKitPage::currentUrl() const {
    const char* uri = webkit_web_view_get_uri(view_);
    if (uri == nullptr || uri[0] == '\0') return std::nullopt;
    return std::string(uri);
}

void WebKitPage::load(const std::string& url) {
    loadWatchdog_.disconnect();
    webkit_web_view_load_uri(view_, url.c_str());
    loadWatchdog_ = Glib::signal_timeout().connect_seconds_once(
        [view = view_] { webkit_web_view_stop_loading(view); }, kLoadTimeoutSeconds);
}

void WebKitPage::onLoadChanged(WebKitWebView*, WebKitLoadEvent event, gpointer self) {
    if (event == WEBKIT_LOAD_FINISHED) static_cast<WebKitPage*>(self)->loadWatchdog_.disconnect();
}

bool WebKitPage::isAllowedNavigation(const char* uri) {
    if (uri == nullptr) return false;
    const char* scheme = g_uri_peek_scheme(uri);
    if (scheme == nullptr) return false;
    const std::string_view name(scheme);
    if (name == "http" || name == "https") return true;
    // The empty page we show without an address, and the documents of srcdoc frames.
    const std::string_view text(uri);
    return text == "about:blank" || text == "about:srcdoc";
}

gboolean WebKitPage::onDecidePolicy(WebKitWebView*, WebKitPolicyDecision* decision,
                                    WebKitPolicyDecisionType type, gpointer) {
    if (type != WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION &&
        type != WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION) {
        return FALSE;
    }
    WebKitNavigationAction* action = webkit_navigation_policy_decision_get_navigation_action(
        WEBKIT_NAVIGATION_POLICY_DECISION(decision));
    WebKitURIRequest* request = webkit_navigation_action_get_request(action);
    // Only web pages: file: and other local schemes would let page or model text read local
    // files back through the agent's page tools.
    if (!isAllowedNavigation(webkit_uri_request_get_uri(request))) {
        webkit_policy_decision_ignore(decision);
        return TRUE;
    }
    return FALSE;
}

gboolean WebKitPage::onScriptDialog(WebKitWebView*, WebKitScriptDialog* dialog, gpointer) {
    // A modal dialog would stall every page call of the agent until someone answers it: alerts
    // are dropped, confirms and prompts are declined, and leaving the page is allowed.
    switch (webkit_script_dialog_get_dialog_type(dialog)) {
        case WEBKIT_SCRIPT_DIALOG_ALERT: break;
        case WEBKIT_SCRIPT_DIALOG_CONFIRM: webkit_script_dialog_confirm_set_confirmed(dialog, FALSE); break;
        case WEBKIT_SCRIPT_DIALOG_PROMPT: break;
        case WEBKIT_SCRIPT_DIALOG_BEFORE_UNLOAD_CONFIRM:
            webkit_script_dialog_confirm_set_confirmed(dialog, TRUE);
            break;
    }
    return TRUE;
}

PageValue WebKitPage::pageValueOf(JSCValue* value) {
    PageValue out;
    if (value == nullptr || jsc_value_is_undefined(value)) return out;
    auto describe = [value] {
        gchar* text = jsc_value_to_string(value);
        std::string description = text != nullptr ? text : "";
        g_free(text);
        return description;
    };
    if (jsc_value_is_string(value)) {
        out.kind = PageValue::Kind::Text;
        out.text = describe();
    } else if (jsc_value_is_boolean(value)) {
        out.kind = PageValue::Kind::Boolean;
        out.boolean = jsc_value_to_boolean(value) != FALSE;
    } else if (jsc_value_is_number(value)) {
        out.kind = PageValue::Kind::Number;
        out.number = jsc_value_to_double(value);
    } else if ((jsc_value_is_array(value) || jsc_value_is_object(value)) &&
               !jsc_value_is_function(value) && !jsc_value_object_is_instance_of(value, "Date")) {
        gchar* json = jsc_value_to_json(value, 0);
        if (json != nullptr) {
            out.kind = PageValue::Kind::Json;
            out.text = json;
            g_free(json);
        } else {
            // A cyclic value leaves a pending exception behind in its context.
            jsc_context_clear_exception(jsc_value_get_context(value));
            out.kind = PageValue::Kind::Other;
            out.text = describe();
        }
    } else {
        out.kind = PageValue::Kind::Other;
        out.text = describe();
    }
    return out;
}

}  // namespace qv
