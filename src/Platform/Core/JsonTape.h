#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace qv {

// The one strict JSON reader. A single pass records every value's type and extent on a flat
// tape and leaves the values in the input text; strings are unescaped only when asked for. It
// reads the small event payloads of model streams several times faster than building a
// document, and documents are built from it (parseJsonFast). It accepts what nlohmann::json
// accepts (a leading byte order mark included) with two exceptions: a NUL byte outside a string
// is an error, not the end of the input, and nesting is limited to `kMaxDepth` levels.
class JsonTape {
public:
    enum class Type : std::uint8_t { Null, False, True, Number, String, Array, Object };

    static constexpr int kMaxDepth = 512;

    // Parses `text`, which must stay alive and unchanged while the tape is read. False when
    // the text is not one JSON value.
    bool parse(std::string_view text);
    // Parses the one value that starts at `pos` (after white space) inside a larger text, as if
    // it were nested `depth` levels deep, and leaves `pos` just past it. The tape then holds
    // that value alone.
    bool parseAt(std::string_view text, std::size_t& pos, int depth);

private:
    struct Node {
        Type type;
        bool escaped;          // strings: holds a backslash escape
        std::uint32_t end;     // one past this value's last tape entry
        std::uint32_t begin;   // offset of the value's text (strings: after the quote)
        std::uint32_t length;  // length of the value's text (strings: without quotes)
    };

public:
    class Value {
    public:
        Value() = default;

        explicit operator bool() const { return tape_ != nullptr; }
        Type type() const { return node().type; }
        bool isNull() const { return tape_ && type() == Type::Null; }
        bool isString() const { return tape_ && type() == Type::String; }
        bool isObject() const { return tape_ && type() == Type::Object; }
        bool isArray() const { return tape_ && type() == Type::Array; }
        bool isTrue() const { return tape_ && type() == Type::True; }

        // The member's value (the last one when the key repeats), or an empty Value.
        Value get(std::string_view key) const;
        // Typed look-ups: empty when missing or of another type.
        Value object(std::string_view key) const;
        Value array(std::string_view key) const;
        // The text of a string value, unescaped; nothing for other values.
        std::optional<std::string> string() const;
        std::optional<std::string> string(std::string_view key) const;
        // Appends a string value's text; false (and nothing appended) for other values.
        bool appendString(std::string& out) const;
        // An integer that fits 64 signed bits; fractions and exponents are not integers.
        std::optional<std::int64_t> integer() const;
        std::optional<std::int64_t> integer(std::string_view key) const;
        // The value's source text.
        std::string_view raw() const;

        // Arrays only: the first element, then each following one; empty past the end.
        Value first() const;
        Value next() const;
        std::size_t size() const;
        bool allObjects() const;
        // Objects only: the first key (a string); `next()` of a key is its value, and `next()`
        // of that value the following key, in the order written.
        Value firstKey() const;

    private:
        friend class JsonTape;
        Value(const JsonTape* tape, std::uint32_t index, std::uint32_t parentEnd = 0)
            : tape_(tape), index_(index), parentEnd_(parentEnd) {}
        const Node& node() const { return tape_->nodes_[index_]; }
        bool keyEquals(std::uint32_t keyIndex, std::string_view key) const;

        const JsonTape* tape_ = nullptr;
        std::uint32_t index_ = 0;
        std::uint32_t parentEnd_ = 0;
    };

    Value root() const { return nodes_.empty() ? Value() : Value(this, 0); }

private:
    bool parseValue(std::size_t& pos, int depth);
    bool parseString(std::size_t& pos);
    bool parseNumber(std::size_t& pos);
    bool parseLiteral(std::size_t& pos, std::string_view word, Type type);
    void skipSpace(std::size_t& pos) const;
    std::size_t skipPlain(std::size_t pos, bool& nonAscii) const;

    static void unescape(std::string_view body, std::string& out);

    std::string_view text_;
    std::vector<Node> nodes_;
};

}  // namespace qv
