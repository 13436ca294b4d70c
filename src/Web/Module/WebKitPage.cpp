/*
 * Drives one WebKit view on behalf of the agent: it loads addresses under a time limit, refuses
 * navigation to local schemes, answers script dialogs by itself, and runs scripts or takes
 * pictures as coroutines. Each coroutine holds its own reference to the view, starts the WebKit
 * call through RacingCall, and resumes with either a result to finish or null after cancellation.
 * Script answers then pass through finishScript and pageValueOf, which turn them into plain
 * values. The signal handlers and the load timer point back at the page object, so the destructor
 * detaches them.
 */
#include "Web/Module/WebKitPage.h"

#include <glibmm/main.h>

#include <chrono>
#include <utility>

#include "Web/Module/RacingCall.h"

namespace qv {
namespace {

// Builds the named arguments of a script function. Only string members get through:
// {"id":"a","n":3} yields just id, and anything but an object yields an empty dictionary.
GVariant* argumentsVariant(const Json& arguments) {
    GVariantBuilder builder;
    g_variant_builder_init(&builder, G_VARIANT_TYPE_VARDICT);
    if (arguments.is_object()) {
        for (const auto& [name, value] : arguments.items()) {
            if (!value.is_string()) continue;
            const std::string& text = value.get_ref<const std::string&>();
            // GVariant strings must be valid UTF-8, so bad bytes are replaced first.
            gobj::CharPtr valid(g_utf8_make_valid(text.data(), static_cast<gssize>(text.size())));
            g_variant_builder_add(&builder, "{sv}", name.c_str(),
                                  g_variant_new_string(valid.get()));
        }
    }
    // The result carries a floating reference, which the caller has to sink.
    return g_variant_builder_end(&builder);
}

// Cancellation is checked first, so a failure that follows a cancel is reported as Cancelled and
// its detail is dropped.
Error cancelledOr(const Cancellable& cancellable, std::string detail) {
    if (cancellable.isCancelled()) return Error{ErrorCode::Cancelled, "cancelled", 0};
    return Error{ErrorCode::InvalidData, std::move(detail), 0};
}

}  // namespace

// The handlers get this as their data, so the object must stay at one address until its destructor
// has run.
WebKitPage::WebKitPage(WebKitWebView* view) : view_(gobj::retain(view)) {
    policyHandler_ = g_signal_connect(view_.get(), "decide-policy",
                                      G_CALLBACK(&WebKitPage::onDecidePolicy), this);
    dialogHandler_ = g_signal_connect(view_.get(), "script-dialog",
                                      G_CALLBACK(&WebKitPage::onScriptDialog), this);
    loadHandler_ =
        g_signal_connect(view_.get(), "load-changed", G_CALLBACK(&WebKitPage::onLoadChanged), this);
}

// The view can outlive this object, for instance through a coroutine still waiting on it, so a
// handler or timer left behind would call into freed memory.
WebKitPage::~WebKitPage() {
    loadWatchdog_.disconnect();
    g_signal_handler_disconnect(view_.get(), policyHandler_);
    g_signal_handler_disconnect(view_.get(), dialogHandler_);
    g_signal_handler_disconnect(view_.get(), loadHandler_);
}

// WebKit's null and an empty address both count as no address.
std::optional<std::string> WebKitPage::currentUrl() const {
    const char* uri = webkit_web_view_get_uri(view_.get());
    if (uri == nullptr || uri[0] == '\0') return std::nullopt;
    return std::string(uri);
}

// Falls back to the current address until a load has started with one.
std::optional<std::string> WebKitPage::navigationStartUrl() const {
    return navigationStart_ ? navigationStart_ : currentUrl();
}

void WebKitPage::load(const std::string& url) {
    // The timer of an earlier load would otherwise stop this new one.
    loadWatchdog_.disconnect();
    timedOut_ = false;
    webkit_web_view_load_uri(view_.get(), url.c_str());
    // WebKit has no per-request time limit, so a load that has not finished by then is stopped.
    loadWatchdog_ = Glib::signal_timeout().connect(
        [this] {
            // Stopping reports the load as cancelled; the flag tells it from a newer load.
            timedOut_ = true;
            // The flag is set before this call so that whatever reacts to the stop already sees
            // it.
            webkit_web_view_stop_loading(view_.get());
            // Returning false removes the timer, so it fires at most once per load.
            return false;
        },
        static_cast<unsigned>(loadTimeLimit_.count()));
}

// Redirect and commit events change nothing here, so the start address survives a redirect.
void WebKitPage::onLoadChanged(WebKitWebView*, WebKitLoadEvent event, gpointer self) {
    auto* page = static_cast<WebKitPage*>(self);
    if (event == WEBKIT_LOAD_STARTED) {
        // Before any redirect the view's address is the one the load was asked for.
        page->navigationStart_ = page->currentUrl();
        // Emitted after the start address is stored, so listeners already read the new one.
        page->loadStarted_.emit();
    }
    // WebKit also sends this event after a failed load, so failure ends the timer too.
    if (event == WEBKIT_LOAD_FINISHED) page->loadWatchdog_.disconnect();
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

// TRUE tells WebKit the decision has been made here; FALSE leaves it to the default handling, as
// for response decisions.
gboolean WebKitPage::onDecidePolicy(WebKitWebView*, WebKitPolicyDecision* decision,
                                    WebKitPolicyDecisionType type, gpointer) {
    if (type != WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION &&
        type != WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION) {
        return FALSE;
    }
    // The cast holds only for the two types let through above, since a response decision is
    // another class.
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

// Returning TRUE marks the dialog as handled, so WebKit shows none of its own.
gboolean WebKitPage::onScriptDialog(WebKitWebView*, WebKitScriptDialog* dialog, gpointer) {
    // A modal dialog would stall every page call of the agent until someone answers it: alerts
    // are dropped, confirms and prompts are declined, and leaving the page is allowed.
    switch (webkit_script_dialog_get_dialog_type(dialog)) {
        case WEBKIT_SCRIPT_DIALOG_ALERT:
            break;
        case WEBKIT_SCRIPT_DIALOG_CONFIRM:
            webkit_script_dialog_confirm_set_confirmed(dialog, FALSE);
            break;
        // Setting no text is what declines a prompt.
        case WEBKIT_SCRIPT_DIALOG_PROMPT:
            break;
        case WEBKIT_SCRIPT_DIALOG_BEFORE_UNLOAD_CONFIRM:
            webkit_script_dialog_confirm_set_confirmed(dialog, TRUE);
            break;
    }
    return TRUE;
}

// The flag must match the call that was started, because each WebKit call has its own finish
// function. Exceptions thrown by the script arrive here as errors too, and carry WebKit's message.
Result<PageValue> WebKitPage::finishScript(WebKitWebView* view, GAsyncResult* result, bool call) {
    GError* raw = nullptr;
    JSCValue* value =
        call ? webkit_web_view_call_async_javascript_function_finish(view, result, &raw)
             : webkit_web_view_evaluate_javascript_finish(view, result, &raw);
    if (raw != nullptr) {
        // The wrapper frees the error on return, so raw stays readable until then.
        gobj::ErrorPtr error(raw);
        if (g_error_matches(raw, G_IO_ERROR, G_IO_ERROR_CANCELLED)) {
            return fail(ErrorCode::Cancelled, "cancelled");
        }
        return fail(ErrorCode::InvalidData, raw->message != nullptr ? raw->message : "");
    }
    gobj::Ptr<JSCValue> owned = gobj::adopt(value);  // (transfer full)
    // The conversion only borrows the value, which is released once the plain copy exists.
    return pageValueOf(owned.get());
}

Task<Result<PageValue>> WebKitPage::evaluate(std::string script, Cancellable cancellable) {
    // The frame keeps the view alive while WebKit works, even if the preview closes meanwhile.
    gobj::Ptr<WebKitWebView> view = view_;
    // Capturing by reference works because script, view and cancellable live in the same coroutine
    // frame as the call and outlast the wait.
    RacingCall call(
        [&view, &script, &cancellable](GAsyncReadyCallback ready, gpointer data) {
            // The first null selects the page's default script world, the second gives no source
            // address.
            webkit_web_view_evaluate_javascript(view.get(), script.c_str(),
                                                static_cast<gssize>(script.size()), nullptr,
                                                nullptr, cancellable.gobj(), ready, data);
        },
        cancellable);
    // Resumes on WebKit's answer or on cancellation, whichever comes first; null means cancelled.
    gobj::Ptr<GAsyncResult> result = co_await call;
    if (!result) co_return std::unexpected(cancelledOr(cancellable, "no answer"));
    co_return finishScript(view.get(), result.get(), false);
}

// The text is a function body, so it needs a return to give a value. If it returns a promise,
// WebKit answers once that settles.
Task<Result<PageValue>> WebKitPage::callFunction(std::string body, Json arguments,
                                                 Cancellable cancellable) {
    gobj::Ptr<WebKitWebView> view = view_;
    // Sinking turns the floating reference into an owned one that the frame holds through the
    // wait.
    gobj::VariantPtr variant = gobj::sinkVariant(argumentsVariant(arguments));
    RacingCall call(
        [&view, &body, &variant, &cancellable](GAsyncReadyCallback ready, gpointer data) {
            webkit_web_view_call_async_javascript_function(
                view.get(), body.c_str(), static_cast<gssize>(body.size()), variant.get(), nullptr,
                nullptr, cancellable.gobj(), ready, data);
        },
        cancellable);
    gobj::Ptr<GAsyncResult> result = co_await call;
    if (!result) co_return std::unexpected(cancelledOr(cancellable, "no answer"));
    co_return finishScript(view.get(), result.get(), true);
}

// Captures just the visible part of the page. An error, a missing texture and a failed encoding
// each end in an error rather than an empty picture.
Task<Result<std::vector<std::uint8_t>>> WebKitPage::snapshotPng(Cancellable cancellable) {
    gobj::Ptr<WebKitWebView> view = view_;
    RacingCall call(
        [&view, &cancellable](GAsyncReadyCallback ready, gpointer data) {
            webkit_web_view_get_snapshot(view.get(), WEBKIT_SNAPSHOT_REGION_VISIBLE,
                                         WEBKIT_SNAPSHOT_OPTIONS_NONE, cancellable.gobj(), ready,
                                         data);
        },
        cancellable);
    gobj::Ptr<GAsyncResult> result = co_await call;
    if (!result) co_return std::unexpected(cancelledOr(cancellable, "no snapshot"));
    GError* raw = nullptr;
    GdkTexture* texture = webkit_web_view_get_snapshot_finish(view.get(), result.get(), &raw);
    if (raw != nullptr) {
        gobj::ErrorPtr error(raw);
        co_return std::unexpected(
            cancelledOr(cancellable, raw->message != nullptr ? raw->message : ""));
    }
    gobj::Ptr<GdkTexture> image = gobj::adopt(texture);  // (transfer full)
    if (!image) co_return std::unexpected(cancelledOr(cancellable, "no snapshot"));
    gobj::BytesPtr png(gdk_texture_save_to_png_bytes(image.get()));
    if (!png) co_return std::unexpected(cancelledOr(cancellable, "no PNG"));
    gsize size = 0;
    const auto* data = static_cast<const std::uint8_t*>(g_bytes_get_data(png.get(), &size));
    // The bytes belong to png, so they are copied out before it is released.
    co_return std::vector<std::uint8_t>(data, data + size);
}

// Null and undefined keep the default PageValue. The order of the tests matters for objects:
// functions and dates are objects as well and are kept out of the JSON branch.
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
        // An object such as {a: 1} becomes the text {"a":1}.
        gchar* json = jsc_value_to_json(value, 0);
        if (json != nullptr) {
            out.kind = PageValue::Kind::JsonText;
            out.text = json;
            g_free(json);
        } else {
            // A cyclic value leaves a pending exception behind in its context.
            jsc_context_clear_exception(jsc_value_get_context(value));
            // An object that contains itself ends up here, typically described as [object Object].
            out.kind = PageValue::Kind::Other;
            out.text = describe();
        }
    } else {
        // Functions and dates land here with their ordinary string form.
        out.kind = PageValue::Kind::Other;
        out.text = describe();
    }
    return out;
}

}  // namespace qv
