/*
 * Drives the registered preview page for the agent: it loads addresses, runs scripts, takes
 * screenshots and writes a text summary of the page. Script work goes through runOnPage, which
 * sets a time limit and turns the page's value into text with textOf; a screenshot sets its own
 * limit. Operations take a strong reference to the page before they wait, since the controller
 * itself holds it only weakly. The current address is shared state that both registerPage and
 * navigate write, and its signal fires only when the value changes. Scripts do not open a preview
 * themselves, so ensureAvailable has to come first when none may be registered.
 */
#include "Services/Inspection/BrowserController.h"

#include "Platform/Core/Async.h"

#include <glib.h>

#include <charconv>
#include <chrono>
#include <utility>

namespace qv {
namespace {

// Page data reaches these bodies as function arguments, never as script text.
constexpr const char* kClickBody =
    "var el = document.querySelector(selector);\n"
    "if(!el){ return 'not found'; } el.scrollIntoView({block:'center'}); el.click();\n"
    "return 'clicked <' + el.tagName.toLowerCase() + '>';";

// Setting `value` from script fires no events, so input and change are sent by hand for the page's
// listeners to notice the new text. They bubble so that a listener on an ancestor, such as the
// form, hears them too.
constexpr const char* kTypeBody =
    "var el = document.querySelector(selector);\n"
    "if(!el){ return 'not found'; } el.focus();\n"
    "el.value = text;\n"
    "el.dispatchEvent(new Event('input', {bubbles:true}));\n"
    "el.dispatchEvent(new Event('change', {bubbles:true}));\n"
    "return 'typed into <' + el.tagName.toLowerCase() + '>';";

// The body can still be null early in a load, which gives empty text. Runs of line breaks shrink
// to one before the cut, so blank lines do not use up the 4000 characters.
constexpr const char* kVisibleTextScript =
    "document.body ? document.body.innerText.replace(/\\n{2,}/g,'\\n').slice(0, 4000) : ''";

// 30 waits of 100 ms make up the 3 s that ensureAvailable allows; change the two together.
constexpr int kPreviewWaits = 30;
constexpr auto kPreviewWait = std::chrono::milliseconds(100);

// The agent's browser only goes to web pages: a file: or data: address would let page or
// repository text make it read local files back to the model.
bool isWebAddress(std::string_view text) {
    // GLib needs a terminated string, which a string_view does not promise.
    const std::string copy(text);
    // Only absolute addresses parse, so "example.com" without a scheme is refused here.
    GUri* uri = g_uri_parse(copy.c_str(), G_URI_FLAGS_ENCODED, nullptr);
    if (uri == nullptr) return false;
    const char* scheme = g_uri_get_scheme(uri);
    const char* host = g_uri_get_host(uri);
    const bool web =
        scheme != nullptr &&
        (g_ascii_strcasecmp(scheme, "http") == 0 || g_ascii_strcasecmp(scheme, "https") == 0) &&
        host != nullptr && host[0] != '\0';
    g_uri_unref(uri);
    return web;
}

// The page call gets a cancellable that also fires when the time limit passes.
Deadline pageDeadline(const Cancellable& parent, std::chrono::milliseconds timeout) {
    return Deadline(parent, timeout, "the page did not answer in time");
}

// Whatever made the call fail, the caller gets EvaluationFailed with the detail text; the original
// error code is dropped.
BrowserResult<std::string> toText(Result<PageValue> value) {
    if (!value) {
        return std::unexpected(
            BrowserFailure{BrowserError::EvaluationFailed, value.error().detail});
    }
    return BrowserController::textOf(*value);
}

// Every script reaches the page through here, so each has the page-call time limit and its value
// reads the same way. With arguments, `script` is a function body that receives them.
Task<BrowserResult<std::string>> runOnPage(std::shared_ptr<BrowserPage> page, std::string script,
                                           std::optional<Json> arguments, Cancellable cancellable,
                                           std::chrono::milliseconds timeout) {
    // The deadline lives in this coroutine's frame, so it lasts across the wait until finish() has
    // seen the result.
    Deadline deadline = pageDeadline(cancellable, timeout);
    Task<Result<PageValue>> call =
        arguments
            ? page->callFunction(std::move(script), std::move(*arguments), deadline.cancellable())
            : page->evaluate(std::move(script), deadline.cancellable());
    Result<PageValue> value = co_await std::move(call);
    co_return toText(deadline.finish(std::move(value)));
}

}  // namespace

std::string userMessage(const BrowserFailure& failure) {
    switch (failure.code) {
        case BrowserError::EvaluationFailed:
            return "Browser script failed: " + failure.detail;
        case BrowserError::NotOpen:
            return "The live preview could not open. Check that this site has a valid live URL.";
    }
    // Reached only by a value outside the enum. With no default case, a compiler can warn when a
    // new code lacks a message.
    return {};
}

BrowserController::BrowserController(AppNotifications& notifications,
                                     std::chrono::milliseconds pageCallTimeout)
    : notifications_(&notifications),
      pageCallTimeout_(pageCallTimeout),
      inspector_(std::make_shared<WebInspectorModel>()) {}

void BrowserController::registerPage(const std::shared_ptr<BrowserPage>& page) {
    // A null page leaves the earlier registration and address as they were.
    if (!page) return;
    if (page_.lock() != page) page_ = page;
    std::optional<std::string> url = page->currentUrl();
    // Checked even when the same page registers again, as it may have moved on. A page without an
    // address clears the stored one. The value is stored before the signal, so handlers that read
    // currentURL() see the new one.
    if (url != currentURL_) {
        currentURL_ = std::move(url);
        signalCurrentURL_.emit();
    }
}

void BrowserController::setWebEngineCheck(std::function<std::optional<std::string>()> check) {
    webEngineCheck_ = std::move(check);
}

std::optional<std::string> BrowserController::webEngineUnavailable() const {
    // The check is asked again on each call and its answer is not kept.
    if (!webEngineCheck_) return std::nullopt;
    return webEngineCheck_();
}

Task<bool> BrowserController::ensureAvailable(Cancellable cancellable) {
    auto self = shared_from_this();
    if (self->page()) co_return true;
    // Without an engine no preview will ever come: waiting for one would only delay saying so.
    if (self->webEngineUnavailable()) co_return false;
    self->notifications_->requestAgentPreview.emit();
    // Signal handlers run inside emit, so a page registered by one of them is found here without a
    // first wait.
    if (self->page()) co_return true;
    for (int wait = 1; wait <= kPreviewWaits; ++wait) {
        // A wait cut short by cancellation still counts as one of the waits.
        Result<void> slept = co_await sleepFor(kPreviewWait, cancellable);
        (void)slept;
        if (self->page()) co_return true;
    }
    co_return false;
}

bool BrowserController::navigate(std::string_view text) {
    const std::shared_ptr<BrowserPage> current = page();
    if (!current || !isWebAddress(text)) return false;
    std::string url(text);
    current->load(url);
    // The address is recorded as soon as the load is requested. When the page later registers with
    // the same address, registerPage sees no change and does not signal twice.
    if (currentURL_ != url) {
        currentURL_ = std::move(url);
        signalCurrentURL_.emit();
    }
    return true;
}

Task<BrowserResult<std::string>> BrowserController::evaluate(std::string script,
                                                             Cancellable cancellable) {
    return callPage(std::move(script), std::nullopt, std::move(cancellable));
}

Task<BrowserResult<std::string>> BrowserController::callPage(std::string script,
                                                             std::optional<Json> arguments,
                                                             Cancellable cancellable) {
    auto self = shared_from_this();
    const std::shared_ptr<BrowserPage> current = self->page();
    if (!current) co_return std::unexpected(BrowserFailure{BrowserError::NotOpen, {}});
    BrowserResult<std::string> text = co_await runOnPage(
        current, std::move(script), std::move(arguments), cancellable, self->pageCallTimeout_);
    co_return text;
}

Task<BrowserResult<std::string>> BrowserController::click(std::string selector,
                                                          Cancellable cancellable) {
    Json arguments = Json::object();
    // The key must match the variable name used in the script body. A selector that matches
    // nothing comes back as the successful text "not found", not as a failure.
    arguments["selector"] = std::move(selector);
    return callPage(kClickBody, std::move(arguments), std::move(cancellable));
}

Task<BrowserResult<std::string>> BrowserController::type(std::string selector, std::string text,
                                                         Cancellable cancellable) {
    Json arguments = Json::object();
    arguments["selector"] = std::move(selector);
    arguments["text"] = std::move(text);
    return callPage(kTypeBody, std::move(arguments), std::move(cancellable));
}

// A missing page, a failed snapshot and a passed time limit all give the same empty result.
Task<std::optional<std::vector<std::uint8_t>>> BrowserController::screenshotPNG(
    Cancellable cancellable) {
    auto self = shared_from_this();
    const std::shared_ptr<BrowserPage> current = self->page();
    if (!current) co_return std::nullopt;
    Deadline deadline = pageDeadline(cancellable, self->pageCallTimeout_);
    Result<std::vector<std::uint8_t>> png = co_await current->snapshotPng(deadline.cancellable());
    png = deadline.finish(std::move(png));
    if (!png) co_return std::nullopt;
    co_return std::move(*png);
}

Task<std::string> BrowserController::snapshotSummary(Cancellable cancellable) {
    auto self = shared_from_this();
    const std::shared_ptr<BrowserPage> current = self->page();
    if (!current) {
        if (self->webEngineUnavailable()) co_return kUnreadablePageText;
        co_return "The preview browser isn't open.";
    }

    // Each of the three scripts below gets this limit afresh, so a page that never answers can
    // hold the summary for about 30 s by default. A failed script only leaves its part blank or,
    // for the address, falls back to the stored one.
    const auto timeout = self->pageCallTimeout_;
    const BrowserResult<std::string> href =
        co_await runOnPage(current, "location.href", std::nullopt, cancellable, timeout);
    const std::string address = href ? *href : self->currentURL_.value_or("?");
    const BrowserResult<std::string> titleText =
        co_await runOnPage(current, "document.title", std::nullopt, cancellable, timeout);
    const std::string title = titleText.value_or("");
    const BrowserResult<std::string> visibleText =
        co_await runOnPage(current, kVisibleTextScript, std::nullopt, cancellable, timeout);
    const std::string visible = visibleText.value_or("");

    // Nothing below waits, so the inspector's lists cannot change on the main thread while
    // pointers into them are held.
    const WebInspectorModel& inspector = *self->inspector_;
    std::string out = "URL: " + address;
    out += "\nTitle: " + title;
    out += "\nConsole: " + std::to_string(inspector.errorCount()) + " error(s), " +
           std::to_string(inspector.warnCount()) + " warning(s)";

    std::vector<const ConsoleLog*> errors;
    for (const ConsoleLog& log : inspector.consoleLogs()) {
        if (log.level == ConsoleLog::Level::Error) errors.push_back(&log);
    }
    // Keeps the last five: with 8 errors it starts at index 3. The comparison also stops the
    // unsigned subtraction from wrapping when there are fewer than five.
    const size_t firstError = errors.size() > 5 ? errors.size() - 5 : 0;
    for (size_t i = firstError; i < errors.size(); ++i) {
        out += "\n  console.error: " + errors[i]->text;
    }

    std::vector<const NetworkRequest*> failed;
    for (const NetworkRequest& request : inspector.networkRequests()) {
        // A request that has no status is not counted as failed.
        if (request.status && *request.status >= 400) failed.push_back(&request);
    }
    if (!failed.empty()) {
        // The count covers all failures, though only the last five are listed.
        out += "\nFailed requests: " + std::to_string(failed.size());
        const size_t firstFailed = failed.size() > 5 ? failed.size() - 5 : 0;
        for (size_t i = firstFailed; i < failed.size(); ++i) {
            out += "\n  " + failed[i]->method + " " + failed[i]->url + " → " +
                   std::to_string(*failed[i]->status);
        }
    }
    if (const auto load = inspector.performance().loadTimeMs) {
        out += "\nLoad time: " + std::to_string(*load) + "ms";
    }
    out += "\nVisible text (truncated):\n" + visible;
    co_return out;
}

std::string BrowserController::textOf(const PageValue& value) {
    switch (value.kind) {
        case PageValue::Kind::Undefined:
            return {};
        case PageValue::Kind::Text:
        case PageValue::Kind::JsonText:
        case PageValue::Kind::Other:
            return value.text;
        case PageValue::Kind::Boolean:
            return value.boolean ? "1" : "0";
        case PageValue::Kind::Number: {
            char buffer[64];
            // to_chars ignores the locale, so the decimal mark is always a point. It writes no
            // terminator, hence the string is built up to `end`.
            const auto [end, error] = std::to_chars(buffer, buffer + sizeof buffer, value.number);
            if (error != std::errc{}) return {};
            return std::string(buffer, end);
        }
    }
    return {};
}

}  // namespace qv
