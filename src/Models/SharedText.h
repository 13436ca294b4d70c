#pragma once

#include <cstddef>
#include <iosfwd>
#include <memory>
#include <string>
#include <string_view>

namespace qv {

// A text that is never changed in place, so that copies of what holds it share one buffer. A
// site's agent memory and rules grow with use to megabytes, and the site is copied by every
// reader that keeps it past a main-loop turn; with this such a copy costs a reference count.
// Assigning gives the holder a new buffer; a copy taken before keeps the old text. Copies may be
// read on several threads at once (a save encodes them off the main thread).
class SharedText {
public:
    SharedText() = default;
    // Implicit, as the std::string it stands for took any text.
    SharedText(std::string text);
    SharedText(std::string_view text) : SharedText(std::string(text)) {}
    SharedText(const char* text) : SharedText(std::string(text)) {}

    const std::string& str() const { return text_ ? *text_ : emptyText(); }
    operator const std::string&() const { return str(); }
    bool empty() const { return !text_; }
    std::size_t size() const { return str().size(); }
    void clear() { text_.reset(); }

    // How many texts hold this one's buffer, itself included (none for the empty text): what
    // keeps a large text alive.
    long holders() const { return text_.use_count(); }

    friend bool operator==(const SharedText& a, const SharedText& b) {
        return a.text_ == b.text_ || a.str() == b.str();
    }
    friend bool operator==(const SharedText& a, const std::string& b) { return a.str() == b; }
    friend bool operator==(const SharedText& a, std::string_view b) { return a.str() == b; }
    friend bool operator==(const SharedText& a, const char* b) { return a.str() == b; }

private:
    static const std::string& emptyText();

    // Null for the empty text, so that empty texts cost nothing.
    std::shared_ptr<const std::string> text_;
};

std::ostream& operator<<(std::ostream& out, const SharedText& text);

}  // namespace qv
