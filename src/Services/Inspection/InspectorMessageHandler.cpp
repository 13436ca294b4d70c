#include "Services/Inspection/InspectorMessageHandler.h"

#include <glib.h>
#include <glibmm/main.h>

#include <algorithm>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "Platform/Core/Async.h"
#include "Platform/Core/HeapTrim.h"

#include "Platform/Core/Text.h"

namespace qv {

namespace {

// Quiet for this long, a burst is over.
constexpr auto kBurstOver = std::chrono::seconds(1);

void appendCodePoint(std::string& out, char32_t c) {
    char buffer[6];
    const int n = g_unichar_to_utf8(static_cast<gunichar>(c), buffer);
    out.append(buffer, static_cast<size_t>(n));
}

// Reads a JSON object whose strings the strict parser refused: the object's frame comes from
// the web engine's serializer or the page script's JSON.stringify, while its strings are the
// page's own text and may hold escapes of lone surrogates (or bytes) that are not Unicode.
// Strings are read as sent, with U+FFFD for what cannot be text; any other structural fault
// gives nothing. Objects and arrays are read down to a batch's records' fields; deeper values
// are parsed whole, or left out when they do not parse.
// With a bound on strings, each string keeps its first `bound` bytes (the store cuts them again
// on a character boundary), arrays their first kEntries entries, and deeper values longer than
// the bound are left out: a page's message of any size is read in one pass into a message of
// bounded size, a batch's records included.
class LenientObjectReader {
public:
    explicit LenientObjectReader(std::string_view body,
                                 std::size_t bound = std::numeric_limits<std::size_t>::max())
        : s_(body), bound_(bound) {}

    std::optional<Json> read() {
        skipSpace();
        if (!at('{')) return std::nullopt;
        std::optional<Json> out = object(0);
        if (!out) return std::nullopt;
        skipSpace();
        if (i_ != s_.size()) return std::nullopt;
        return out;
    }

private:
    // A batch, its records, and each record's fields.
    static constexpr int kDepth = 2;
    static constexpr std::size_t kEntries = WebInspectorModel::kMaxBatchRecords;

    std::optional<Json> object(int depth) {
        Json out = Json::object();
        take('{');
        skipSpace();
        if (take('}')) return out;
        for (;;) {
            skipSpace();
            std::optional<std::string> key = string();
            if (!key) return std::nullopt;
            skipSpace();
            if (!take(':')) return std::nullopt;
            skipSpace();
            std::optional<Json> value = member(depth);
            if (!value) return std::nullopt;
            if (!value->is_discarded()) out[*key] = std::move(*value);
            skipSpace();
            if (take('}')) return out;
            if (!take(',')) return std::nullopt;
        }
    }

    std::optional<Json> array(int depth) {
        Json out = Json::array();
        take('[');
        skipSpace();
        if (take(']')) return out;
        for (;;) {
            skipSpace();
            std::optional<Json> value = member(depth);
            if (!value) return std::nullopt;
            if (!value->is_discarded() && out.size() < kEntries) out.push_back(std::move(*value));
            skipSpace();
            if (take(']')) return out;
            if (!take(',')) return std::nullopt;
        }
    }

    // A member of a container at `depth`: a discarded value for one that is left out, nothing
    // for a structural fault.
    std::optional<Json> member(int depth) {
        if (at('"')) {
            std::optional<std::string> text = string();
            if (!text) return std::nullopt;
            return Json(std::move(*text));
        }
        if (depth < kDepth && at('{')) return object(depth + 1);
        if (depth < kDepth && at('[')) return array(depth + 1);
        const size_t start = i_;
        if (!skipValue()) return std::nullopt;
        if (i_ - start > bound_) return Json(Json::value_t::discarded);
        std::optional<Json> value = parseJson(s_.substr(start, i_ - start));
        if (!value) return Json(Json::value_t::discarded);
        return value;
    }

    bool at(char c) const { return i_ < s_.size() && s_[i_] == c; }
    bool take(char c) {
        if (!at(c)) return false;
        ++i_;
        return true;
    }
    void skipSpace() {
        while (i_ < s_.size() &&
               (s_[i_] == ' ' || s_[i_] == '\t' || s_[i_] == '\n' || s_[i_] == '\r')) {
            ++i_;
        }
    }

    std::optional<char32_t> hex4() {
        if (i_ + 4 > s_.size()) return std::nullopt;
        char32_t value = 0;
        for (size_t k = 0; k < 4; ++k) {
            const int digit = text::hexDigitValue(s_[i_ + k]);
            if (digit < 0) return std::nullopt;
            value = value * 16 + static_cast<char32_t>(digit);
        }
        i_ += 4;
        return value;
    }

    std::optional<std::string> string() {
        if (!take('"')) return std::nullopt;
        std::string out;
        while (i_ < s_.size()) {
            const char c = s_[i_++];
            if (c == '"') return text::makeValidUtf8(out);
            if (out.size() >= bound_) {
                // Past the bound the string is only read to its end.
                if (c == '\\' && i_ < s_.size()) ++i_;
                continue;
            }
            if (c != '\\') {
                out += c;
                continue;
            }
            if (i_ >= s_.size()) return std::nullopt;
            const char e = s_[i_++];
            if (e != 'u') {
                const char plain = text::jsonEscapeChar(e);
                if (plain == 0) return std::nullopt;
                out += plain;
                continue;
            }
            std::optional<char32_t> unit = hex4();
            if (!unit) return std::nullopt;
            char32_t code = *unit;
            if (code >= 0xD800 && code <= 0xDBFF && s_.substr(i_, 2) == "\\u") {
                const size_t mark = i_;
                i_ += 2;
                std::optional<char32_t> low = hex4();
                if (low && *low >= 0xDC00 && *low <= 0xDFFF) {
                    code = 0x10000 + ((code - 0xD800) << 10) + (*low - 0xDC00);
                } else {
                    i_ = mark;  // the next escape is read on its own
                }
            }
            if (code >= 0xD800 && code <= 0xDFFF) code = 0xFFFD;
            appendCodePoint(out, code);
        }
        return std::nullopt;
    }

    // Skips a number, literal, array or object, keeping count of brackets outside strings.
    bool skipValue() {
        int depth = 0;
        const size_t start = i_;
        while (i_ < s_.size()) {
            const char c = s_[i_];
            if (c == '"') {
                if (!string()) return false;
                continue;
            }
            if (c == '{' || c == '[') {
                ++depth;
            } else if (c == '}' || c == ']') {
                if (depth == 0) break;
                --depth;
            } else if (c == ',' && depth == 0) {
                break;
            }
            ++i_;
        }
        return depth == 0 && i_ > start;
    }

    std::string_view s_;
    std::size_t bound_;
    size_t i_ = 0;
};

// What a message dropped unread held, read without parsing: the web engine writes the object
// compactly and escapes every quote inside a string, so these fields are the object's own. A
// batch counts each record it carries and what the page had already let go; a console error or
// warning among them still counts.
struct Unread {
    std::size_t messages = 0;
    std::size_t errors = 0;
    std::size_t warnings = 0;
};

std::size_t occurrences(std::string_view body, std::string_view field) {
    std::size_t n = 0;
    for (std::size_t at = body.find(field); at != std::string_view::npos;
         at = body.find(field, at + field.size())) {
        ++n;
    }
    return n;
}

// The number after `"name":`, 0 when there is none.
std::size_t statedCount(std::string_view body, std::string_view field) {
    const std::size_t at = body.find(field);
    if (at == std::string_view::npos) return 0;
    std::size_t n = 0;
    for (std::size_t i = at + field.size(); i < body.size() && body[i] >= '0' && body[i] <= '9';
         ++i) {
        n = std::min<std::size_t>(n * 10 + static_cast<std::size_t>(body[i] - '0'),
                                  WebInspectorModel::kMaxCount);
    }
    return n;
}

// The web engine writes a page's lone surrogates as \uD800-style escapes, which the strict
// parser refuses; a batch refused whole would lose every record in it. Each lone one becomes
// \uFFFD. Nothing when there is none.
std::optional<std::string> withLoneSurrogatesReplaced(std::string_view body) {
    auto unitAt = [&body](std::size_t at) -> std::optional<unsigned> {
        if (at + 6 > body.size() || body[at] != '\\' || body[at + 1] != 'u') return std::nullopt;
        unsigned value = 0;
        for (std::size_t i = at + 2; i < at + 6; ++i) {
            const int digit = g_ascii_xdigit_value(body[i]);
            if (digit < 0) return std::nullopt;
            value = value * 16 + static_cast<unsigned>(digit);
        }
        return value;
    };
    std::optional<std::string> out;
    std::size_t copied = 0;
    for (std::size_t i = 0; i < body.size(); ++i) {
        if (body[i] != '\\') continue;
        const std::optional<unsigned> unit = unitAt(i);
        if (!unit) {
            ++i;  // an escape of two characters; an escaped backslash is not one to read
            continue;
        }
        if (*unit >= 0xD800 && *unit <= 0xDBFF) {
            const std::optional<unsigned> low = unitAt(i + 6);
            if (low && *low >= 0xDC00 && *low <= 0xDFFF) {
                i += 11;
                continue;
            }
        } else if (*unit < 0xDC00 || *unit > 0xDFFF) {
            i += 5;
            continue;
        }
        if (!out) out.emplace();
        out->append(body.substr(copied, i - copied));
        out->append("\\uFFFD");
        copied = i + 6;
        i += 5;
    }
    if (out) out->append(body.substr(copied));
    return out;
}

Unread unreadIn(std::string_view body) {
    Unread unread;
    unread.errors = occurrences(body, R"("level":"error")");
    unread.warnings = occurrences(body, R"("level":"warn")");
    if (body.find(R"("type":"batch")") == std::string_view::npos) {
        unread.messages = 1;
        if (body.find(R"("type":"console")") == std::string_view::npos) {
            unread.errors = unread.warnings = 0;
        }
        return unread;
    }
    unread.messages = std::max<std::size_t>(1, occurrences(body, R"("type":")") - 1) +
                      statedCount(body, R"("dropped":)");
    unread.errors += statedCount(body, R"("droppedErrors":)");
    unread.warnings += statedCount(body, R"("droppedWarnings":)");
    return unread;
}

}  // namespace

// Shared with the main-loop source that drains it, which may run after the handler is gone.
struct InspectorMessageHandler::Queue {
    std::shared_ptr<WebInspectorModel> model;
    // The posted texts as they came, oldest first from `head`: a burst waits here at a fraction
    // of the size it takes once parsed.
    std::vector<std::string> bodies;
    std::size_t head = 0;
    std::size_t bytes = 0;
    bool scheduled = false;
    std::size_t sinceTrim = 0;
    std::size_t bytesSinceTrim = 0;
    TimeoutSource trim;

    std::size_t size() const { return bodies.size() - head; }

    std::string takeOldest() {
        std::string body = std::move(bodies[head]);
        bodies[head] = {};
        ++head;
        bytes -= body.size();
        return body;
    }

    void push(std::string body) {
        while (size() > 0 && (size() >= kMaxQueued || bytes + body.size() > kMaxQueuedBytes)) {
            // The store would push these out for the newer ones anyway.
            const Unread unread = unreadIn(takeOldest());
            model->countUnkept(ConsoleLog::Level::Error, unread.errors);
            model->countUnkept(ConsoleLog::Level::Warn, unread.warnings);
            model->countDropped(unread.messages);
        }
        if (head > 0 && head * 2 >= bodies.size()) {
            bodies.erase(bodies.begin(), bodies.begin() + static_cast<std::ptrdiff_t>(head));
            head = 0;
        }
        bytes += body.size();
        bodies.push_back(std::move(body));
    }

    static void schedule(const std::shared_ptr<Queue>& queue) {
        if (queue->scheduled) return;
        queue->scheduled = true;
        // One source for everything that arrives before it runs: a page posting in a loop must
        // not cost a main-loop source per message.
        Glib::signal_idle().connect_once([queue] { drain(queue); }, Glib::PRIORITY_DEFAULT);
    }

    static void drain(const std::shared_ptr<Queue>& queue) {
        queue->scheduled = false;
        const gint64 start = g_get_monotonic_time();
        std::size_t taken = 0;
        std::size_t bytes = 0;
        while (queue->size() > 0) {
            std::string body = queue->takeOldest();
            ++taken;
            bytes += body.size();
            std::optional<Json> parsed = parseJson(body);
            // A page must not be able to hide a line by posting text that is not Unicode.
            if (!parsed) {
                if (std::optional<std::string> mended = withLoneSurrogatesReplaced(body)) {
                    parsed = parseJson(*mended);
                }
            }
            if (!parsed) parsed = LenientObjectReader(body).read();
            if (parsed && parsed->is_object()) queue->model->ingest(*parsed);
            if (taken >= kBatchMessages || bytes >= kBatchBytes ||
                g_get_monotonic_time() - start >= kBatchMicroseconds) {
                break;
            }
        }
        queue->sinceTrim += taken;
        queue->bytesSinceTrim += bytes;
        if (queue->size() > 0) {
            // The rest waits for the next turn, after the window has drawn.
            schedule(queue);
            return;
        }
        // Emptied: the room goes with it rather than staying at the size of the largest burst.
        std::vector<std::string>().swap(queue->bodies);
        queue->head = 0;
        if (queue->sinceTrim < kBurstToTrim && queue->bytesSinceTrim < kBurstBytesToTrim) return;
        std::weak_ptr<Queue> weak = queue;
        queue->trim = TimeoutSource(
            std::chrono::duration_cast<std::chrono::milliseconds>(kBurstOver), [weak] {
                if (auto self = weak.lock()) {
                    self->sinceTrim = 0;
                    self->bytesSinceTrim = 0;
                }
                releaseFreeHeap();
            });
    }
};

InspectorMessageHandler::InspectorMessageHandler(std::shared_ptr<WebInspectorModel> model)
    : model_(std::move(model)), queue_(std::make_shared<Queue>()) {
    queue_->model = model_;
}

void InspectorMessageHandler::didReceive(std::string_view name, std::string_view body) {
    if (name != kName) return;
    if (body.size() <= kLargeBody) {
        queue_->push(std::string(body));
    } else {
        // Read now, in one pass, into a record of bounded size, so that the queue never holds
        // the page's megabytes. What cannot be read is dropped, as it would be later.
        std::optional<Json> parsed = LenientObjectReader(body, kMaxStringBytes).read();
        if (!parsed) return;
        queue_->push(dumpJson(*parsed));
    }
    Queue::schedule(queue_);
}

std::size_t InspectorMessageHandler::queued() const { return queue_->size(); }

std::size_t InspectorMessageHandler::queueCapacity() const { return queue_->bodies.capacity(); }

std::size_t InspectorMessageHandler::queuedBytes() const { return queue_->bytes; }

}  // namespace qv
