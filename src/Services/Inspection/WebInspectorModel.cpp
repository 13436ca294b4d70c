/*
 * Stores what previewed pages report, within fixed bounds, and tells listeners which part changed.
 * ingest takes one parsed message, picks a branch by its "type", updates that part and then emits
 * its signal; a batch is unpacked by calling ingest again for each record it accepts. Console
 * lines and requests are lists that lose their oldest entry when full, while performance and the
 * inspected element hold just the latest report. Error and warning counts run apart from the kept
 * lines, so they can exceed what the list shows; InspectorMessageHandler adds to them for messages
 * it had to discard unread.
 */
#include "Services/Inspection/WebInspectorModel.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace qv {
namespace {

// A whole number is numeric without a fraction; null, texts and 12.5 all count as absent.
std::optional<std::int64_t> wholeNumber(const Json& message, const char* key) {
    const auto it = message.find(key);
    if (it == message.end()) return std::nullopt;
    // is_number_integer() also holds for unsigned values, so those are split off first. One above
    // the signed 64-bit maximum counts as absent instead of wrapping to a negative number.
    if (it->is_number_integer()) {
        if (it->is_number_unsigned()) {
            const auto value = it->get<std::uint64_t>();
            if (value > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())) {
                return std::nullopt;
            }
            return static_cast<std::int64_t>(value);
        }
        return it->get<std::int64_t>();
    }
    // A whole number may arrive written as a float: 200.0 gives 200. The finite and range checks
    // must come before the cast, which is undefined for a value that does not fit.
    if (it->is_number_float()) {
        const double value = it->get<double>();
        // 2^63 itself does not fit, so the upper bound is exclusive.
        if (!std::isfinite(value) || value != std::trunc(value) || value < -9.2233720368547758e18 ||
            value >= 9.2233720368547758e18) {
            return std::nullopt;
        }
        return static_cast<std::int64_t>(value);
    }
    return std::nullopt;
}

// A NUL ends a C string: shown as its symbol, so it never hides the rest of a line.
std::string textOr(const Json& message, const char* key, std::string fallback) {
    const auto it = message.find(key);
    if (it == message.end() || !it->is_string()) return fallback;
    std::string text = it->get<std::string>();
    // The search resumes at the symbol just written, which contains no NUL, so the loop ends. Each
    // replacement turns one byte into three, so a size limit has to be applied after this call.
    for (std::size_t at = text.find('\0'); at != std::string::npos; at = text.find('\0', at)) {
        text.replace(at, 1, "\u2400");
    }
    return text;
}

// The text is whole UTF-8, so a cut backs off to the start of the character it would split.
std::string cutToBytes(std::string text, std::size_t limit) {
    if (text.size() <= limit) return text;
    // text[end] is the first byte to go. With "aé" (61 C3 A9) and a limit of 2 it is A9, a
    // continuation byte, so end steps back to 1, where C3 starts a character, and "a" is kept.
    std::size_t end = limit;
    while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) --end;
    text.resize(end);
    // The room of what was cut goes too: the lists hold thousands of these.
    text.shrink_to_fit();
    return text;
}

// A count a page states: a whole number from 0, at most kMaxCount.
std::size_t countField(const Json& message, const char* key) {
    const std::optional<std::int64_t> value = wholeNumber(message, key);
    // Missing, fractional, negative and non-numeric values all count as 0.
    if (!value || *value <= 0) return 0;
    return static_cast<std::size_t>(std::min<std::int64_t>(*value, WebInspectorModel::kMaxCount));
}

// Adds without overflow, for a counter that is never negative. With 3 left below the int maximum,
// adding 5 gives the maximum; adding 2 is an ordinary sum.
int addCapped(int counter, std::size_t n) {
    const auto room = static_cast<std::size_t>(std::numeric_limits<int>::max() - counter);
    return n >= room ? std::numeric_limits<int>::max() : counter + static_cast<int>(n);
}

}  // namespace

void WebInspectorModel::setInspectMode(bool on) {
    // The field is set before the signal so that a listener reads the new value. The signal goes
    // out even when the value did not change.
    inspectMode_ = on;
    signalInspectMode_.emit();
}

void WebInspectorModel::setConsoleFilter(ConsoleFilter filter) {
    consoleFilter_ = filter;
    signalConsoleFilter_.emit();
}

// Inspect mode and the console filter survive a reset. Each part is cleared just before its own
// signal, so a listener to the console signal can still find the old requests in place.
void WebInspectorModel::reset() {
    consoleLogs_.clear();
    // Must go to zero together with the list: a stale sum would make ingest push out lines too
    // early.
    consoleBytes_ = 0;
    errorCount_ = 0;
    warnCount_ = 0;
    droppedMessages_ = 0;
    signalConsoleLogs_.emit();
    networkRequests_.clear();
    signalNetworkRequests_.emit();
    performance_ = {};
    signalPerformance_.emit();
    inspectedElement_.reset();
    signalInspectedElement_.emit();
}

// Returns copies in arrival order, so the result stays valid when later messages push lines out of
// the store.
std::vector<ConsoleLog> WebInspectorModel::filteredLogs() const {
    std::vector<ConsoleLog> out;
    for (const ConsoleLog& log : consoleLogs_) {
        bool passes = false;
        switch (consoleFilter_) {
            case ConsoleFilter::All:
                passes = true;
                break;
            case ConsoleFilter::Logs:
                // Info lines have no filter of their own and appear under Logs.
                passes =
                    log.level == ConsoleLog::Level::Log || log.level == ConsoleLog::Level::Info;
                break;
            case ConsoleFilter::Warnings:
                passes = log.level == ConsoleLog::Level::Warn;
                break;
            case ConsoleFilter::Errors:
                passes = log.level == ConsoleLog::Level::Error;
                break;
        }
        if (passes) out.push_back(log);
    }
    return out;
}

// Raises a level's count for lines that never enter the list. No signal is sent from here.
void WebInspectorModel::countUnkept(ConsoleLog::Level level, std::size_t n) {
    countLevel(level, n);
}

void WebInspectorModel::countLevel(ConsoleLog::Level level, std::size_t n) {
    // Levels other than Error and Warn have no counter and are ignored.
    if (level == ConsoleLog::Level::Error) errorCount_ = addCapped(errorCount_, n);
    if (level == ConsoleLog::Level::Warn) warnCount_ = addCapped(warnCount_, n);
}

void WebInspectorModel::countDropped(std::size_t n) {
    // The total never exceeds kMaxCount, so the subtraction cannot wrap, and comparing with the
    // room left avoids overflow in the sum. Were the cap 100, a total of 98 plus 5 would stop at
    // 100.
    droppedMessages_ = n > kMaxCount - droppedMessages_ ? kMaxCount : droppedMessages_ + n;
}

void WebInspectorModel::ingest(const Json& message) { ingest(message, true); }

// `batchAllowed` is false for records inside a batch, so a nested batch is ignored and recursion
// goes one level deep at most.
void WebInspectorModel::ingest(const Json& message, bool batchAllowed) {
    if (!message.is_object() || message.empty()) return;
    const auto type = message.find("type");
    if (type == message.end() || !type->is_string()) return;
    const std::string& kind = type->get_ref<const std::string&>();

    if (kind == "batch") {
        if (!batchAllowed) return;
        // The counts are the page's word: a forged one can only make the figures shown wrong.
        countDropped(countField(message, "dropped"));
        countUnkept(ConsoleLog::Level::Error, countField(message, "droppedErrors"));
        countUnkept(ConsoleLog::Level::Warn, countField(message, "droppedWarnings"));
        const auto records = message.find("records");
        // The stated counts above have been taken by now, so they stand even when the batch has no
        // usable records.
        if (records == message.end() || !records->is_array()) return;
        // Records past the cap are passed over, which bounds the work one message can cause.
        const std::size_t n = std::min(records->size(), kMaxBatchRecords);
        for (std::size_t i = 0; i < n; ++i) ingest((*records)[i], false);
    } else if (kind == "console") {
        const std::string level = textOr(message, "level", "log");
        std::string text = cutToBytes(textOr(message, "text", ""), kMaxConsoleLineBytes);
        // Makes room before adding. If the byte cap were 10, with lines of 4 and 5 bytes kept and
        // one of 6 arriving, 15 and then 11 are too many, so both old lines go. The level counts
        // are not lowered for them.
        while (!consoleLogs_.empty() && (consoleLogs_.size() >= kMaxConsoleLogs ||
                                         consoleBytes_ + text.size() > kMaxConsoleBytes)) {
            consoleBytes_ -= consoleLogs_.front().text.size();
            consoleLogs_.pop_front();
        }
        // Has to run before `text` is moved into the new entry. consoleBytes_ is the sum of the
        // kept lines' text sizes.
        consoleBytes_ += text.size();
        const ConsoleLog& log = consoleLogs_.emplace_back(ConsoleLog{
            .id = Uuid::generate(),
            .level = consoleLevelFromRaw(level).value_or(ConsoleLog::Level::Log),
            .text = std::move(text),
            .timestamp = now(),
        });
        // Counts by the stored level, where an unknown name has become Log, and does so before the
        // signal so that listeners see the list and the counts agree.
        countLevel(log.level, 1);
        signalConsoleLogs_.emit();
    } else if (kind == "network") {
        // One entry is added per message, so removing one is enough to stay within the cap.
        if (networkRequests_.size() >= kMaxNetworkRequests) networkRequests_.pop_front();
        networkRequests_.push_back(NetworkRequest{
            .id = Uuid::generate(),
            .method = cutToBytes(textOr(message, "method", "GET"), kMaxNetworkMethodBytes),
            .url = cutToBytes(textOr(message, "url", ""), kMaxNetworkURLBytes),
            .status = wholeNumber(message, "status"),
            .durationMs = wholeNumber(message, "duration"),
            .sizeBytes = wholeNumber(message, "size"),
            .timestamp = now(),
        });
        signalNetworkRequests_.emit();
    } else if (kind == "performance") {
        // Replaces the whole set: a figure this message lacks becomes empty rather than keeping
        // its earlier value.
        performance_ = PerformanceMetrics{
            .loadTimeMs = wholeNumber(message, "loadTime"),
            .domReadyMs = wholeNumber(message, "domReady"),
            .transferKB = wholeNumber(message, "transferKB"),
        };
        signalPerformance_.emit();
    } else if (kind == "element") {
        // The newest element replaces the one before it, and fields the message lacks become empty
        // text.
        inspectedElement_ = InspectedElement{
            .tag = textOr(message, "tag", ""),
            .elementID = textOr(message, "id", ""),
            .classes = textOr(message, "classes", ""),
            .selector = textOr(message, "selector", ""),
            .xpath = textOr(message, "xpath", ""),
            .styles = textOr(message, "styles", ""),
        };
        signalInspectedElement_.emit();
    }
}

}  // namespace qv
