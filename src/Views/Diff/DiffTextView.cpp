#include "Views/Diff/DiffTextView.h"

#include <gtk/gtk.h>
#include <gtkmm/texttagtable.h>

#include "DesignSystem/Components/Accessible.h"
#include "DesignSystem/Components/DrawingSupport.h"
#include "DesignSystem/Components/ThemeCssProvider.h"
#include "Platform/Core/Text.h"

namespace qv {

namespace {

constexpr SyntaxHighlight::TokenKind kColoured[] = {
    SyntaxHighlight::TokenKind::Comment, SyntaxHighlight::TokenKind::String,
    SyntaxHighlight::TokenKind::Number, SyntaxHighlight::TokenKind::Keyword};

// The buffer breaks lines at "\r" and U+2029 as well as "\n"; within a diff line they would shift
// every later line away from its tags. Same byte length, so token offsets still hold.
std::string oneLine(const std::string& text) {
    std::string out = text::isValidUtf8(text) ? text : text::makeValidUtf8(text);
    for (std::size_t i = 0; i < out.size(); ++i) {
        if (out[i] == '\r') {
            out[i] = ' ';
        } else if (out.compare(i, 3, "\u2029") == 0) {
            out[i + 2] = '\x87';  // U+2007, a figure space
        }
    }
    return out;
}

}  // namespace

DiffTextView::DiffTextView(const char* name) {
    a11y::setLabel(*this, name);
    set_editable(false);
    set_cursor_visible(false);
    set_monospace(true);
    set_wrap_mode(Gtk::WrapMode::NONE);
    add_css_class("qv-diff-text");
    Glib::RefPtr<Gtk::TextBuffer> buffer = get_buffer();
    added_ = buffer->create_tag("added");
    removed_ = buffer->create_tag("removed");
    addedMarker_ = buffer->create_tag("added-marker");
    removedMarker_ = buffer->create_tag("removed-marker");
    addedMarker_->property_weight() = 700;
    removedMarker_->property_weight() = 700;
    for (SyntaxHighlight::TokenKind kind : kColoured) {
        syntax_.push_back(buffer->create_tag());
        (void)kind;
    }
    applyColors();
    appearance_ = ThemeCssProvider::onAppearanceChanged([this] { applyColors(); });
}

DiffTextView::~DiffTextView() { appearance_.disconnect(); }

void DiffTextView::applyColors() {
    auto rgba = [](ThemeToken token, double opacity) {
        return drawing::rgba(drawing::resolve(Theme::adaptive(token)), opacity);
    };
    added_->property_paragraph_background_rgba() = rgba(Theme::success, 0.12);
    removed_->property_paragraph_background_rgba() = rgba(Theme::danger, 0.12);
    addedMarker_->property_foreground_rgba() = rgba(Theme::success, 1);
    removedMarker_->property_foreground_rgba() = rgba(Theme::danger, 1);
    for (std::size_t i = 0; i < syntax_.size(); ++i) {
        syntax_[i]->property_foreground_rgba() =
            drawing::rgba(drawing::resolve(SyntaxHighlight::color(kColoured[i])));
    }
}

std::string DiffTextView::marker(DiffLine::Kind kind) {
    switch (kind) {
        case DiffLine::Kind::Added:
            return "+ ";
        case DiffLine::Kind::Removed:
            return "\u2212 ";
        case DiffLine::Kind::Context:
            return "  ";
    }
    return "  ";
}

std::vector<int> DiffTextView::unified(const ReviewedDiff& diff) {
    std::vector<int> out(diff.lines.size());
    for (std::size_t i = 0; i < out.size(); ++i) out[i] = static_cast<int>(i);
    return out;
}

std::vector<int> DiffTextView::leftColumn(const ReviewedDiff& diff) {
    std::vector<int> out;
    out.reserve(diff.rows.size());
    for (const auto& [left, right] : diff.rows) out.push_back(left);
    return out;
}

std::vector<int> DiffTextView::rightColumn(const ReviewedDiff& diff) {
    std::vector<int> out;
    out.reserve(diff.rows.size());
    for (const auto& [left, right] : diff.rows) out.push_back(right);
    return out;
}

void DiffTextView::show(const ReviewedDiff& diff, const std::vector<int>& lines) {
    // Texts and where each line's own text starts, in bytes after its marker.
    std::string text;
    std::vector<std::string> shown(lines.size());
    for (std::size_t row = 0; row < lines.size(); ++row) {
        const int index = lines[row];
        if (index >= 0) {
            const DiffLine& line = diff.lines[static_cast<std::size_t>(index)];
            shown[row] = oneLine(line.text);
            text += marker(line.kind);
        } else {
            text += marker(DiffLine::Kind::Context);
        }
        text += shown[row];
        if (row + 1 < lines.size()) text += '\n';
    }
    Glib::RefPtr<Gtk::TextBuffer> buffer = get_buffer();
    buffer->set_text(text);

    for (std::size_t row = 0; row < lines.size(); ++row) {
        const int index = lines[row];
        if (index < 0) continue;
        const DiffLine& line = diff.lines[static_cast<std::size_t>(index)];
        const int lineNumber = static_cast<int>(row);
        const int markerBytes = static_cast<int>(marker(line.kind).size());
        Gtk::TextIter start = buffer->get_iter_at_line(lineNumber);
        Gtk::TextIter afterMarker = buffer->get_iter_at_line_index(lineNumber, markerBytes);
        Gtk::TextIter end = start;
        if (!end.ends_line()) end.forward_to_line_end();
        switch (line.kind) {
            case DiffLine::Kind::Added:
                buffer->apply_tag(addedMarker_, start, afterMarker);
                // An empty added or removed line keeps its marker but not the tint.
                if (!line.text.empty()) buffer->apply_tag(added_, start, end);
                break;
            case DiffLine::Kind::Removed:
                buffer->apply_tag(removedMarker_, start, afterMarker);
                if (!line.text.empty()) buffer->apply_tag(removed_, start, end);
                break;
            case DiffLine::Kind::Context: {
                int offset = markerBytes;
                for (const SyntaxHighlight::Token& token :
                     diff.tokens[static_cast<std::size_t>(index)]) {
                    const int length = static_cast<int>(token.text.size());
                    if (token.kind != SyntaxHighlight::TokenKind::Plain && length > 0 &&
                        shown[row].size() == line.text.size()) {
                        const std::size_t tag = static_cast<std::size_t>(token.kind) - 1;
                        buffer->apply_tag(
                            syntax_[tag], buffer->get_iter_at_line_index(lineNumber, offset),
                            buffer->get_iter_at_line_index(lineNumber, offset + length));
                    }
                    offset += length;
                }
                break;
            }
        }
    }
}

}  // namespace qv
