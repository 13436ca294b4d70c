#include "DesignSystem/Components/LongText.h"

#include <gtest/gtest.h>
#include <gtkmm.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "DesignSystem/TextPieces.h"
#include "Support/RunUntilDone.h"

namespace qv {
namespace {

// A long text in a scrolled window of a real window, at a width the test sets.
struct Shown {
    Gtk::Window window;
    Gtk::ScrolledWindow scroller;
    LongText text;

    explicit Shown(int width = 400) {
        scroller.set_policy(Gtk::PolicyType::NEVER, Gtk::PolicyType::AUTOMATIC);
        scroller.set_child(text);
        window.set_child(scroller);
        window.set_default_size(width, 300);
        window.present();
    }
    ~Shown() {
        scroller.unset_child();
        window.unset_child();
        window.close();
    }
    void setWidth(int width) { window.set_default_size(width, 300); }
    // Waits until every piece has its height at the text's current allocation.
    void settle() {
        ASSERT_TRUE(test::spinUntil(
            [&] { return text.get_mapped() && text.settled() && text.get_width() > 0; }));
        // Two more frames, so that a height found late is allocated too.
        for (int i = 0; i < 2; ++i) {
            bool drawn = false;
            text.add_tick_callback([&](const Glib::RefPtr<Gdk::FrameClock>&) {
                drawn = true;
                return false;
            });
            ASSERT_TRUE(test::spinUntil([&] { return drawn; }));
        }
        ASSERT_TRUE(text.settled());
    }
};

std::string line(std::size_t bytes, char c = 'x') { return std::string(bytes, c); }

std::vector<std::string> labelTexts(const LongText& text) {
    std::vector<std::string> out;
    for (std::size_t i = 0; i < text.pieceCount(); ++i) {
        if (WrapLabel* label = text.pieceLabel(i)) out.push_back(label->get_text());
    }
    return out;
}

TEST(LongText, ShowsEachPieceVerbatimInItsOwnSelectableLabel) {
    struct Case {
        const char* name;
        std::string text;
    };
    const Case cases[] = {
        {"short", "Hello"},
        {"empty", ""},
        {"markup stays text", "<b>bold</b> & <a href='x'>link</a>"},
        {"paragraphs", "First paragraph.\n\nSecond paragraph.\n"},
        {"one unbroken line of 20 KB", line(20'000)},
        {"lines of code",
         [] {
             std::string s;
             for (int i = 0; i < 400; ++i) s += "    const value" + std::to_string(i) + " = 1;\n";
             return s;
         }()},
        {"emoji without breaks",
         [] {
             std::string s;
             for (int i = 0; i < 2000; ++i) s += "\U0001F468\u200D\U0001F469\u200D\U0001F467";
             return s;
         }()},
    };
    Shown shown;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        shown.text.setText(c.text);
        shown.settle();
        EXPECT_EQ(shown.text.text(), c.text);
        std::vector<std::string> expected;
        for (std::string_view piece : TextPieces::cut(c.text)) {
            expected.emplace_back(TextPieces::shown(piece));
        }
        EXPECT_EQ(labelTexts(shown.text), expected);
        for (std::size_t i = 0; i < shown.text.pieceCount(); ++i) {
            WrapLabel& label = *shown.text.pieceLabel(i);
            EXPECT_TRUE(label.get_selectable());
            EXPECT_FALSE(label.get_use_markup());
            // No piece is longer than a layout can afford.
            EXPECT_LE(label.get_text().bytes(), TextPieces::kPieceBytes);
        }
    }
    // Bytes that are not UTF-8 are shown replaced, never handed to GTK as they are.
    shown.text.setText(std::string("bad \xff byte"));
    EXPECT_EQ(shown.text.text(), "bad \uFFFD byte");
    EXPECT_TRUE(shown.text.pieceLabel(0)->get_text().validate());
}

TEST(LongText, MeasuresAPieceOncePerTextAndWidth) {
    // Six pieces of whole lines.
    std::string text;
    while (text.size() < 5 * TextPieces::kPieceBytes + 100) text += line(99, 'w') + "\n";
    Shown shown(400);
    shown.text.setText(text);
    shown.settle();
    const std::size_t pieces = shown.text.pieceCount();
    ASSERT_EQ(pieces, 6u);

    struct Case {
        const char* name;
        std::function<void()> change;
        std::uint64_t measured;  // pieces laid out again
        bool atMost = false;     // fewer when heights at that width are still known
    };
    const Case cases[] = {
        {"a relayout at the same width", [&] { shown.text.queue_resize(); }, 0},
        {"the same text again", [&] { shown.text.setText(text); }, 0},
        {"a new width", [&] { shown.setWidth(520); }, pieces},
        {"the width back", [&] { shown.setWidth(400); }, pieces, true},
        {"text appended to the last piece",
         [&] {
             text += "more";
             shown.text.setText(text);
         },
         1},
        {"the first piece edited",
         [&] {
             text[0] = 'Q';
             shown.text.setText(text);
         },
         1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::uint64_t before = shown.text.measureCount();
        const int width = shown.text.get_width();
        c.change();
        if (c.measured == pieces) {
            ASSERT_TRUE(test::spinUntil([&] { return shown.text.get_width() != width; }));
        }
        shown.settle();
        if (c.atMost) {
            EXPECT_LE(shown.text.measureCount() - before, c.measured);
        } else {
            EXPECT_EQ(shown.text.measureCount() - before, c.measured);
        }
        // The text is as tall as its pieces.
        int total = 0;
        for (std::size_t i = 0; i < shown.text.pieceCount(); ++i) {
            total += shown.text.pieceLabel(i)->get_height();
        }
        EXPECT_EQ(shown.text.get_height(), total);
    }
}

TEST(LongText, AHeightAskedAtAnotherWidthKeepsTheLaidOutOne) {
    // A container that places the text by alignment asks its height at a row of widths before
    // it allocates; those answers must neither replace the heights at the width the text has
    // nor become the width it settles at, or every frame lays the text out again, for good.
    std::string text;
    while (text.size() < 4 * TextPieces::kPieceBytes) text += line(99, 'a') + " " + line(40, 'b');
    Shown shown(400);
    shown.text.setText(text);
    shown.settle();
    const int width = shown.text.get_width();
    const std::vector<int> asked[] = {{width - 80}, {24, 48, 98, 198, 398, 648, 598}, {width}};
    for (const std::vector<int>& widths : asked) {
        SCOPED_TRACE(testing::PrintToString(widths));
        for (int w : widths) {
            int minimum = 0, natural = 0, b1 = 0, b2 = 0;
            shown.text.measure(Gtk::Orientation::VERTICAL, w, minimum, natural, b1, b2);
            EXPECT_GT(natural, 0);
        }
        const std::uint64_t asking = shown.text.measureCount();
        shown.text.queue_resize();
        shown.settle();
        EXPECT_EQ(shown.text.get_width(), width);
        // Nothing at the width it has was laid out again.
        EXPECT_EQ(shown.text.measureCount(), asking);
    }
}

TEST(LongText, AMeasureOfALongLineLaysOutABoundedPart) {
    // A megabyte on one line: a measure lays out what its budget allows and estimates the rest;
    // the rest is laid out between frames.
    LongText text(600);
    text.setText(line(1'000'000, 'z'));
    int minimum = 0, natural = 0, b1 = 0, b2 = 0;
    text.measure(Gtk::Orientation::VERTICAL, 600, minimum, natural, b1, b2);
    EXPECT_GT(natural, 0);
    EXPECT_LT(text.measureCount(), text.pieceCount());
    // Not every piece has a label before it is needed.
    std::size_t labelled = 0;
    for (std::size_t i = 0; i < text.pieceCount(); ++i) labelled += text.pieceLabel(i) ? 1 : 0;
    EXPECT_LT(labelled, text.pieceCount());
}

TEST(LongText, LongLinesBreakAtWordsElseAnywhere) {
    struct Case {
        const char* name;
        std::string text;
        bool atSpaces;  // every wrapped line starts after a space
    };
    std::string words;
    while (words.size() < 3000) words += "alpha beta gamma delta ";
    std::string cjk;
    while (cjk.size() < 3000) cjk += "\u6f22\u5b57";
    const Case cases[] = {
        {"words", words, true},
        {"an unbroken line", line(3000, 'q'), false},
        {"CJK without spaces", cjk, false},
    };
    Shown shown(300);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        shown.text.setText(c.text);
        shown.settle();
        const int width = shown.text.get_width();
        std::size_t lines = 0;
        for (std::size_t i = 0; i < shown.text.pieceCount(); ++i) {
            WrapLabel& label = *shown.text.pieceLabel(i);
            Glib::RefPtr<Pango::Layout> layout = label.get_layout();
            const std::string shownText = label.get_text();
            for (const Glib::RefPtr<Pango::LayoutLine>& l : layout->get_lines()) {
                ++lines;
                Pango::Rectangle ink, logical;
                l->get_pixel_extents(ink, logical);
                // No line is wider than the text, whatever it holds.
                EXPECT_LE(logical.get_width(), width + 1);
                const int start = l->get_start_index();
                if (c.atSpaces && start > 0) {
                    EXPECT_EQ(shownText[start - 1], ' ') << start;
                }
            }
        }
        // Wrapped into many lines, not laid out as one.
        EXPECT_GT(lines, c.text.size() / 200);
    }
}

TEST(LongText, CopyGivesTheOriginalText) {
    struct Case {
        const char* name;
        std::string text;
        std::size_t piece;
        int from, to;  // characters within the piece's label
        std::string copied;
    };
    const std::string code = "if (a < b && c > d) {\n    return \"&amp;\";\n}";
    const std::string cjk = line(1500, 'a') + " " + "\u6f22\u5b57\u306e\u6587";
    const Case cases[] = {
        {"markup-like text", code, 0, 0, static_cast<int>(code.size()), code},
        {"inside a line", "alpha beta gamma", 0, 6, 10, "beta"},
        // Paragraphs share a label up to a piece's size, so a selection crosses them.
        {"across paragraphs", "First paragraph.\n\nSecond paragraph.", 0, 6, 25,
         "paragraph.\n\nSecond "},
        {"multibyte text in a later piece", cjk, 1, 477, 481, "\u6f22\u5b57\u306e\u6587"},
    };
    Shown shown;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        shown.text.setText(c.text);
        shown.settle();
        ASSERT_LT(c.piece, shown.text.pieceCount());
        WrapLabel& label = *shown.text.pieceLabel(c.piece);
        label.select_region(c.from, c.to);
        ASSERT_TRUE(label.activate_action("clipboard.copy"));
        std::optional<std::string> copied;
        auto clipboard = label.get_clipboard();
        clipboard->read_text_async([&](const Glib::RefPtr<Gio::AsyncResult>& result) {
            copied = clipboard->read_text_finish(result);
        });
        ASSERT_TRUE(test::spinUntil([&] { return copied.has_value(); }));
        EXPECT_EQ(*copied, c.copied);
    }
}

}  // namespace
}  // namespace qv
