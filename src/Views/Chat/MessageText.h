#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "DesignSystem/Components/WrapLabel.h"
#include "Views/Chat/OnScreenBox.h"

namespace qv {

// A message's text laid out one paragraph per label, so that text streaming in re-lays out only
// the paragraph that grew, not the whole answer. Paragraphs end at blank lines; the gap between
// labels stands for the blank line. Shown verbatim, never as markup.
class MessageText : public OnScreenBox {
public:
    // `blankLine` is the height of the empty line between two paragraphs in this text's font.
    MessageText(double maxWidth, int blankLine);

    void setText(std::string_view text);
    const std::string& text() const { return text_; }
    void setMaxWidth(double maxWidth);
    // Style classes for every paragraph label, present and future.
    void addLabelClass(const std::string& cssClass);

    std::size_t paragraphCount() const { return labels_.size(); }
    WrapLabel& paragraph(std::size_t index) { return *labels_[index]; }

    static std::vector<std::string_view> paragraphs(std::string_view text);

private:
    std::string text_;
    double maxWidth_;
    std::vector<std::string> classes_;
    std::vector<std::unique_ptr<WrapLabel>> labels_;
};

}  // namespace qv
