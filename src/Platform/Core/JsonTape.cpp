/*
 * Checks JSON text in one pass and records it as a flat list of nodes, which Value objects then
 * read without building a document. A container's node comes before its contents, and its end is
 * the index just past its last descendant, so a reader can step over a whole subtree at once.
 * Nodes hold 32-bit positions into the text, not copies, so the text must outlive the tape and its
 * Values. Strings are checked while parsing but unescaped when read. A failed parse leaves the
 * tape empty.
 */
#include "Platform/Core/JsonTape.h"

#include <glib.h>

#include <charconv>
#include <cstring>

#include "Platform/Core/Text.h"

namespace qv {

namespace {

// Reads exactly four hex digits, most significant first: "00e9" gives 0xE9. Gives false when the
// text ends early or holds another character; out may then hold a partial value.
bool readHex4(std::string_view text, std::size_t at, std::uint32_t& out) {
    if (at + 4 > text.size()) return false;
    out = 0;
    for (std::size_t i = at; i < at + 4; ++i) {
        const int digit = text::hexDigitValue(text[i]);
        if (digit < 0) return false;
        out = out * 16 + static_cast<std::uint32_t>(digit);
    }
    return true;
}

void appendUtf8(std::string& out, std::uint32_t codePoint) {
    char buffer[6];
    const int length = g_unichar_to_utf8(static_cast<gunichar>(codePoint), buffer);
    out.append(buffer, static_cast<std::size_t>(length));
}

bool isDigit(char c) { return c >= '0' && c <= '9'; }

// A number too large for a double is an error, as it is for nlohmann::json; one too small to
// tell from zero is read as zero.
bool overflowsDouble(std::string_view number) {
    const std::size_t exponent = number.find_first_of("eE");
    // Short numbers without an exponent cannot come near a double's upper limit, so the conversion
    // is skipped for them.
    if (exponent == std::string_view::npos && number.size() < 20) return false;
    double value = 0;
    auto [end, ec] = std::from_chars(number.data(), number.data() + number.size(), value);
    if (ec != std::errc::result_out_of_range) return false;
    // out_of_range covers both ends, so the spelling tells them apart: 1e400 is refused, 1e-400
    // passes. Without an exponent, a leading zero means a tiny fraction.
    if (exponent != std::string_view::npos) return number[exponent + 1] != '-';
    return !(number.starts_with("0") || number.starts_with("-0"));
}

}  // namespace

bool JsonTape::parse(std::string_view text) {
    std::size_t pos = text.starts_with("\xEF\xBB\xBF") ? 3 : 0;
    if (!parseAt(text, pos, 0)) return false;
    skipSpace(pos);
    if (pos != text.size()) {
        nodes_.clear();
        return false;
    }
    return true;
}

// Parses one value from pos and, on success, leaves pos just after it, so the caller can go on
// with the text behind it. The nodes of an earlier parse are dropped.
bool JsonTape::parseAt(std::string_view text, std::size_t& pos, int depth) {
    text_ = text;
    nodes_.clear();
    // Positions and lengths must fit 32 bits. Node indexes then fit too, since each node takes at
    // least one character.
    if (text.size() >= UINT32_MAX) return false;
    skipSpace(pos);
    if (!parseValue(pos, depth)) {
        nodes_.clear();
        return false;
    }
    return true;
}

void JsonTape::skipSpace(std::size_t& pos) const {
    while (pos < text_.size()) {
        const char c = text_[pos];
        if (c != ' ' && c != '\t' && c != '\n' && c != '\r') return;
        ++pos;
    }
}

bool JsonTape::parseValue(std::size_t& pos, int depth) {
    if (pos >= text_.size()) return false;
    const char c = text_[pos];
    if (c == '"') return parseString(pos);
    if (c == '{' || c == '[') {
        // The depth limit bounds the recursion, and so the stack that nested input can use.
        if (depth >= kMaxDepth) return false;
        const bool isObject = c == '{';
        // Kept as an index, not a reference: adding the children may move the nodes. end and
        // length stay 0 until the container closes.
        const std::size_t self = nodes_.size();
        nodes_.push_back(Node{isObject ? Type::Object : Type::Array, false, 0,
                              static_cast<std::uint32_t>(pos), 0});
        ++pos;
        skipSpace(pos);
        const char close = isObject ? '}' : ']';
        if (pos < text_.size() && text_[pos] == close) {
            ++pos;
        } else {
            while (true) {
                if (isObject) {
                    // A key is a String node directly before its value, the order that get()
                    // relies on.
                    if (pos >= text_.size() || text_[pos] != '"' || !parseString(pos)) return false;
                    skipSpace(pos);
                    if (pos >= text_.size() || text_[pos] != ':') return false;
                    ++pos;
                    skipSpace(pos);
                }
                if (!parseValue(pos, depth + 1)) return false;
                skipSpace(pos);
                if (pos >= text_.size()) return false;
                if (text_[pos] == ',') {
                    ++pos;
                    skipSpace(pos);
                    continue;
                }
                if (text_[pos] != close) return false;
                ++pos;
                break;
            }
        }
        // In {"a":[1,2]} the nodes are object 0, key 1, array 2 and numbers 3 and 4. The array
        // closes with end 5 and length 5, the object with end 5 and length 11.
        nodes_[self].end = static_cast<std::uint32_t>(nodes_.size());
        nodes_[self].length = static_cast<std::uint32_t>(pos - nodes_[self].begin);
        return true;
    }
    if (c == 't') return parseLiteral(pos, "true", Type::True);
    if (c == 'f') return parseLiteral(pos, "false", Type::False);
    if (c == 'n') return parseLiteral(pos, "null", Type::Null);
    return parseNumber(pos);
}

bool JsonTape::parseLiteral(std::size_t& pos, std::string_view word, Type type) {
    if (text_.substr(pos, word.size()) != word) return false;
    nodes_.push_back(Node{type, false, static_cast<std::uint32_t>(nodes_.size() + 1),
                          static_cast<std::uint32_t>(pos),
                          static_cast<std::uint32_t>(word.size())});
    pos += word.size();
    return true;
}

bool JsonTape::parseNumber(std::size_t& pos) {
    const std::size_t start = pos;
    if (pos < text_.size() && text_[pos] == '-') ++pos;
    if (pos >= text_.size()) return false;
    // A zero ends the whole part, so in "01" the 1 is left over for the caller.
    if (text_[pos] == '0') {
        ++pos;
    } else if (text_[pos] >= '1' && text_[pos] <= '9') {
        while (pos < text_.size() && isDigit(text_[pos])) ++pos;
    } else {
        return false;
    }
    if (pos < text_.size() && text_[pos] == '.') {
        ++pos;
        if (pos >= text_.size() || !isDigit(text_[pos])) return false;
        while (pos < text_.size() && isDigit(text_[pos])) ++pos;
    }
    if (pos < text_.size() && (text_[pos] == 'e' || text_[pos] == 'E')) {
        ++pos;
        if (pos < text_.size() && (text_[pos] == '+' || text_[pos] == '-')) ++pos;
        if (pos >= text_.size() || !isDigit(text_[pos])) return false;
        while (pos < text_.size() && isDigit(text_[pos])) ++pos;
    }
    if (overflowsDouble(text_.substr(start, pos - start))) return false;
    nodes_.push_back(Node{Type::Number, false, static_cast<std::uint32_t>(nodes_.size() + 1),
                          static_cast<std::uint32_t>(start),
                          static_cast<std::uint32_t>(pos - start)});
    return true;
}

std::size_t JsonTape::skipPlain(std::size_t pos, bool& nonAscii) const {
    // Eight bytes at a time while none is a quote, a backslash or a control character: stored
    // documents are mostly long strings.
    constexpr std::uint64_t kOnes = 0x0101010101010101ull;
    constexpr std::uint64_t kHighs = 0x8080808080808080ull;
    const auto zeroBytes = [](std::uint64_t v) { return (v - kOnes) & ~v & kHighs; };
    std::uint64_t high = 0;
    while (text_.size() - pos >= 8) {
        std::uint64_t v;
        std::memcpy(&v, text_.data() + pos, 8);
        // Subtracting 0x20 sets a byte's high bit when it was below 0x20; ~v drops bytes that had
        // it already, so UTF-8 passes. XOR makes a quote or backslash zero for zeroBytes. A borrow
        // can mark a later byte falsely, but it starts at a real hit, so a zero result is exact;
        // the loop below finds the place.
        const std::uint64_t stop = ((v - kOnes * 0x20) & ~v & kHighs) |
                                   zeroBytes(v ^ (kOnes * '"')) | zeroBytes(v ^ (kOnes * '\\'));
        if (stop != 0) break;
        high |= v & kHighs;
        pos += 8;
    }
    while (pos < text_.size()) {
        const unsigned char c = static_cast<unsigned char>(text_[pos]);
        if (c == '"' || c == '\\' || c < 0x20) break;
        high |= c & 0x80u;
        ++pos;
    }
    if (high != 0) nonAscii = true;
    return pos;
}

bool JsonTape::parseString(std::size_t& pos) {
    const std::size_t start = ++pos;  // after the opening quote
    bool escaped = false;
    bool nonAscii = false;
    while (true) {
        pos = skipPlain(pos, nonAscii);
        if (pos >= text_.size()) return false;
        const char c = text_[pos];
        if (c == '"') break;
        if (c != '\\') return false;  // a raw control character
        escaped = true;
        if (pos + 1 >= text_.size()) return false;
        const char kind = text_[pos + 1];
        if (kind == 'u') {
            std::uint32_t unit = 0;
            if (!readHex4(text_, pos + 2, unit)) return false;
            pos += 6;
            // A low surrogate without a high one before it is refused, and a high one must be
            // followed at once by an escaped low one, so unescape() can join pairs without
            // checking.
            if (unit >= 0xDC00 && unit <= 0xDFFF) return false;
            if (unit >= 0xD800 && unit <= 0xDBFF) {
                std::uint32_t low = 0;
                if (pos + 1 >= text_.size() || text_[pos] != '\\' || text_[pos + 1] != 'u' ||
                    !readHex4(text_, pos + 2, low) || low < 0xDC00 || low > 0xDFFF) {
                    return false;
                }
                pos += 6;
            }
            continue;
        }
        if (text::jsonEscapeChar(kind) == 0) return false;
        pos += 2;
    }
    // Escapes are ASCII, so checking the raw body checks every character it holds.
    const std::string_view body = text_.substr(start, pos - start);
    if (nonAscii && !g_utf8_validate(body.data(), static_cast<gssize>(body.size()), nullptr)) {
        return false;
    }
    nodes_.push_back(Node{Type::String, escaped, static_cast<std::uint32_t>(nodes_.size() + 1),
                          static_cast<std::uint32_t>(start),
                          static_cast<std::uint32_t>(body.size())});
    ++pos;  // the closing quote
    return true;
}

void JsonTape::unescape(std::string_view body, std::string& out) {
    // Enough room, as an escape is longer than its UTF-8: six characters give at most three bytes,
    // a pair of twelve gives four.
    out.reserve(out.size() + body.size());
    for (std::size_t i = 0; i < body.size(); ++i) {
        const char c = body[i];
        if (c != '\\') {
            out += c;
            continue;
        }
        const char kind = body[++i];
        if (kind != 'u') {
            // The tape checked every escape, so the letter is a known one.
            out += text::jsonEscapeChar(kind);
            continue;
        }
        std::uint32_t unit = 0;
        // i stands on the u, so the digits begin at i + 1; adding 4 leaves i on the last of them
        // for the loop to step past.
        readHex4(body, i + 1, unit);
        i += 4;
        if (unit >= 0xD800 && unit <= 0xDBFF) {
            std::uint32_t low = 0;
            readHex4(body, i + 3, low);
            i += 6;
            unit = 0x10000 + ((unit - 0xD800) << 10) + (low - 0xDC00);
        }
        appendUtf8(out, unit);
    }
}

// A view into the parsed text: a container with its brackets, a string without its quotes and with
// escapes undecoded.
std::string_view JsonTape::Value::raw() const {
    const Node& n = node();
    return tape_->text_.substr(n.begin, n.length);
}

bool JsonTape::Value::keyEquals(std::uint32_t keyIndex, std::string_view key) const {
    const Node& k = tape_->nodes_[keyIndex];
    const std::string_view body = tape_->text_.substr(k.begin, k.length);
    if (!k.escaped) return body == key;
    std::string text;
    unescape(body, text);
    return text == key;
}

JsonTape::Value JsonTape::Value::get(std::string_view key) const {
    if (!isObject()) return {};
    const Node& self = node();
    Value found;
    // Keys sit at i and values at i + 1; the value's end is the next key, so nested content is
    // passed over. In {"a":[1,2],"b":3} the walk goes from key 1 to key 5.
    std::uint32_t i = index_ + 1;
    while (i < self.end) {
        const std::uint32_t valueIndex = i + 1;
        if (keyEquals(i, key)) found = Value(tape_, valueIndex);  // the last duplicate wins
        i = tape_->nodes_[valueIndex].end;
    }
    return found;
}

JsonTape::Value JsonTape::Value::object(std::string_view key) const {
    Value value = get(key);
    return value.isObject() ? value : Value();
}

JsonTape::Value JsonTape::Value::array(std::string_view key) const {
    Value value = get(key);
    return value.isArray() ? value : Value();
}

bool JsonTape::Value::appendString(std::string& out) const {
    if (!isString()) return false;
    const Node& n = node();
    const std::string_view body = tape_->text_.substr(n.begin, n.length);
    if (n.escaped) {
        unescape(body, out);
    } else {
        out.append(body);
    }
    return true;
}

std::optional<std::string> JsonTape::Value::string() const {
    std::string out;
    if (!appendString(out)) return std::nullopt;
    return out;
}

std::optional<std::string> JsonTape::Value::string(std::string_view key) const {
    return get(key).string();
}

std::optional<std::int64_t> JsonTape::Value::integer() const {
    if (!tape_ || type() != Type::Number) return std::nullopt;
    const std::string_view text = raw();
    // A number with a fraction or an exponent is not taken, even 5.0 or 5e0. Values beyond 64
    // signed bits fail in from_chars.
    if (text.find_first_of(".eE") != std::string_view::npos) return std::nullopt;
    std::int64_t value = 0;
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (ec != std::errc() || end != text.data() + text.size()) return std::nullopt;
    return value;
}

std::optional<std::int64_t> JsonTape::Value::integer(std::string_view key) const {
    return get(key).integer();
}

JsonTape::Value JsonTape::Value::first() const {
    if (!isArray() || node().end == index_ + 1) return {};
    return Value(tape_, index_ + 1, node().end);
}

// next() then alternates between keys and values, since a key's end is the index of its value.
JsonTape::Value JsonTape::Value::firstKey() const {
    if (!isObject() || node().end == index_ + 1) return {};
    return Value(tape_, index_ + 1, node().end);
}

JsonTape::Value JsonTape::Value::next() const {
    if (!tape_) return {};
    // A node's end is the index of its next sibling, unless it reaches the parent's end.
    const std::uint32_t following = node().end;
    if (following >= parentEnd_) return {};
    return Value(tape_, following, parentEnd_);
}

// Walks the elements, so the cost grows with their number; anything but an array gives 0.
std::size_t JsonTape::Value::size() const {
    std::size_t count = 0;
    for (Value v = first(); v; v = v.next()) ++count;
    return count;
}

// True for an empty array, and also for a value that is not an array, as neither gives a first
// element.
bool JsonTape::Value::allObjects() const {
    for (Value v = first(); v; v = v.next()) {
        if (!v.isObject()) return false;
    }
    return true;
}

}  // namespace qv
