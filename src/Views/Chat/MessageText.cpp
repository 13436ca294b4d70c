/*
 * Splits a message at double newlines and keeps one label per part, matched to the text by
 * position. setText stores the text, cuts it into views, then reuses, adds or drops labels until
 * there are as many as parts. Width and style classes are stored too, so labels made later match
 * the earlier ones.
 */
#include "Views/Chat/MessageText.h"

#include "Platform/Core/Text.h"

namespace qv {

MessageText::MessageText(double maxWidth, int blankLine)
    : OnScreenBox(Gtk::Orientation::VERTICAL, blankLine), maxWidth_(maxWidth) {
    add_css_class("qv-message-text");
}

// The views point into the caller's buffer, which must outlive them. Each cut takes exactly two
// newlines: "a\n\n\nb" gives "a" and "\nb".
std::vector<std::string_view> MessageText::paragraphs(std::string_view text) {
    std::vector<std::string_view> out;
    std::size_t start = 0;
    while (true) {
        std::size_t gap = text.find("\n\n", start);
        if (gap == std::string_view::npos) {
            out.push_back(text.substr(start));
            return out;
        }
        out.push_back(text.substr(start, gap - start));
        start = gap + 2;
    }
}

void MessageText::setText(std::string_view text) {
    if (text == text_) return;
    text_ = text::isValidUtf8(text) ? std::string(text) : text::makeValidUtf8(text);
    const std::vector<std::string_view> parts = paragraphs(text_);
    for (std::size_t i = 0; i < parts.size(); ++i) {
        if (i >= labels_.size()) {
            auto label = std::make_unique<WrapLabel>(maxWidth_);
            for (const std::string& cssClass : classes_) label->add_css_class(cssClass);
            append(*label);
            labels_.push_back(std::move(label));
        }
        WrapLabel& label = *labels_[i];
        // Unchanged paragraphs keep their layout (and any selection in them).
        if (label.get_text().raw() != parts[i]) {
            label.set_text(std::string(parts[i]));
        }
    }
    while (labels_.size() > parts.size()) {
        // The box must let go of the label before pop_back destroys it.
        remove(*labels_.back());
        labels_.pop_back();
    }
}

void MessageText::setMaxWidth(double maxWidth) {
    if (maxWidth == maxWidth_) return;
    maxWidth_ = maxWidth;
    for (auto& label : labels_) label->setMaxWidth(maxWidth);
}

void MessageText::addLabelClass(const std::string& cssClass) {
    classes_.push_back(cssClass);
    for (auto& label : labels_) label->add_css_class(cssClass);
}

}  // namespace qv
