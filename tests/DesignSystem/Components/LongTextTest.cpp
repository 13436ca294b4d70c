#include "DesignSystem/Components/LongText.h"

#include <gtest/gtest.h>
#include <gtkmm.h>

#include <functional>
#include <optional>
#include <string>
#include <utility>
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

// The text on the widget's clipboard, once it has been read.
std::string clipboardText(Gtk::Widget& widget) {
    std::optional<std::string> copied;
    auto clipboard = widget.get_clipboard();
    clipboard->read_text_async([&](const Glib::RefPtr<Gio::AsyncResult>& result) {
        copied = clipboard->read_text_finish(result);
    });
    EXPECT_TRUE(test::spinUntil([&] { return copied.has_value(); }));
    return copied.value_or("");
}

// What the label's Copy puts on the clipboard.
std::string copyFrom(WrapLabel& label) {
    EXPECT_TRUE(label.activate_action("clipboard.copy"));
    return clipboardText(label);
}

std::vector<std::string> labelTexts(const LongText& text) {
    std::vector<std::string> out;
    for (std::size_t i = 0; i < text.pieceCount(); ++i) {
        if (WrapLabel* label = text.piece(i).label.get()) out.push_back(label->get_text());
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
            WrapLabel& label = *shown.text.piece(i).label;
            EXPECT_TRUE(label.get_selectable());
            EXPECT_FALSE(label.get_use_markup());
            // No piece is longer than a layout can afford.
            EXPECT_LE(label.get_text().bytes(), TextPieces::kPieceBytes);
        }
    }
    // Bytes that are not UTF-8 are shown replaced, never handed to GTK as they are.
    shown.text.setText(std::string("bad \xff byte"));
    EXPECT_EQ(shown.text.text(), "bad \uFFFD byte");
    EXPECT_TRUE(shown.text.piece(0).label->get_text().validate());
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
            total += shown.text.piece(i).label->get_height();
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
    for (std::size_t i = 0; i < text.pieceCount(); ++i) labelled += text.piece(i).label ? 1 : 0;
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
            WrapLabel& label = *shown.text.piece(i).label;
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
        WrapLabel& label = *shown.text.piece(c.piece).label;
        label.select_region(c.from, c.to);
        EXPECT_EQ(copyFrom(label), c.copied);
    }
}

// What Ctrl+C in the label puts on the clipboard.
std::string copyByKey(WrapLabel& label) {
    g_signal_emit_by_name(label.gobj(), "copy-clipboard");
    return clipboardText(label);
}

// The bytes of a label's text its attributes tint as selected.
std::pair<int, int> tinted(WrapLabel& label) {
    std::pair<int, int> range{0, 0};
    Pango::AttrList attributes = label.get_attributes();
    if (!attributes) return range;
    GSList* all = pango_attr_list_get_attributes(attributes.gobj());
    for (GSList* it = all; it; it = it->next) {
        auto* attribute = static_cast<PangoAttribute*>(it->data);
        if (attribute->klass->type == PANGO_ATTR_BACKGROUND) {
            range = {static_cast<int>(attribute->start_index),
                     static_cast<int>(attribute->end_index)};
        }
    }
    g_slist_free_full(all, reinterpret_cast<GDestroyNotify>(pango_attribute_destroy));
    return range;
}

// Three pieces of ten lines each: a's, then b's, then c's.
std::string threePieces() {
    std::string text;
    for (char c : {'a', 'b', 'c'}) {
        for (int i = 0; i < 10; ++i) text += line(99, c) + "\n";
    }
    return text;
}

TEST(LongText, ASelectionDraggedAcrossPiecesTintsAndCopiesTheTextBetween) {
    const std::string text = threePieces();
    Shown shown(500);
    shown.text.setText(text);
    shown.settle();
    ASSERT_EQ(shown.text.pieceCount(), 3u);
    ASSERT_EQ(shown.text.piece(0).shown.size(), 999u);

    using Place = LongText::Place;
    using Range = std::pair<int, int>;
    struct Case {
        const char* name;
        Place anchor, focus;
        std::string selected;
        Range tinted[3];  // each piece's selected bytes, in order
    };
    const Case cases[] = {
        {"down from the end of one piece into the next",
         {0, 990},
         {1, 5},
         line(9, 'a') + "\n" + line(5, 'b'),
         {{990, 999}, {0, 5}, {0, 0}}},
        // The old selection's third piece is cleared as the new one is made.
        {"up across three pieces",
         {2, 3},
         {0, 995},
         text.substr(995, 2003 - 995),
         {{995, 999}, {0, 999}, {0, 3}}},
        {"everything",
         {0, 0},
         {2, 999},
         text.substr(0, text.size() - 1),
         {{0, 999}, {0, 999}, {0, 999}}},
        {"a place past a piece's end is its end",
         {0, 5000},
         {1, 2},
         "\nbb",
         {{0, 0}, {0, 2}, {0, 0}}},
        {"back inside one piece", {1, 10}, {1, 4}, line(6, 'b'), {{0, 0}, {4, 10}, {0, 0}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        shown.text.selectAcross(c.anchor, c.focus);
        EXPECT_EQ(shown.text.selectedText(), c.selected);
        for (std::size_t i = 0; i < 3; ++i) {
            EXPECT_EQ(shown.text.piece(i).highlight, c.tinted[i]) << "piece " << i;
            EXPECT_EQ(tinted(*shown.text.piece(i).label), c.tinted[i]) << "piece " << i;
        }
        // Ctrl+C in whichever piece has the key focus copies all of it.
        EXPECT_EQ(copyByKey(*shown.text.piece(2).label), c.selected);
    }

    // Text streamed onto the end keeps the selection; other text ends it, and copying is the
    // label's own again.
    shown.text.selectAcross({0, 998}, {1, 1});
    shown.text.setText(text + "more");
    EXPECT_EQ(shown.text.selectedText(), "a\nb");
    shown.text.setText("other text");
    EXPECT_EQ(shown.text.selectedText(), "");
    EXPECT_EQ(tinted(*shown.text.piece(0).label), Range(0, 0));
    shown.text.piece(0).label->select_region(0, 5);
    EXPECT_EQ(copyByKey(*shown.text.piece(0).label), "other");
}

TEST(LongText, TakingTheFocusForASelectionLeavesTheViewWhereItIs) {
    Shown shown(500);
    shown.text.setText(threePieces());
    shown.settle();
    auto adjustment = shown.scroller.get_vadjustment();
    const double bottom = adjustment->get_upper() - adjustment->get_page_size();
    ASSERT_GT(bottom, 0);
    adjustment->set_value(bottom);
    shown.settle();
    shown.text.takeSelectionFocus();
    EXPECT_TRUE(shown.text.has_focus());
    shown.settle();
    EXPECT_EQ(adjustment->get_value(), bottom);
    EXPECT_TRUE(gtk_viewport_get_scroll_to_focus(GTK_VIEWPORT(shown.text.get_parent()->gobj())));
}

TEST(LongText, APointFindsThePieceAndCharacterUnderIt) {
    Shown shown(500);
    shown.text.setText(threePieces());
    shown.settle();
    ASSERT_EQ(shown.text.pieceCount(), 3u);
    auto top = [&](std::size_t piece) { return static_cast<double>(shown.text.piece(piece).y); };
    using Place = LongText::Place;
    struct Case {
        const char* name;
        double x, y;
        Place place;
    };
    const Case cases[] = {
        {"above the text: its start", 10, -40, {0, 0}},
        {"the first character of the second piece", 0.5, top(1) + 2, {1, 0}},
        {"the start of the third piece", 0.5, top(2) + 2, {2, 0}},
        {"below the text: its end", 10, top(2) + 100000, {2, 999}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::optional<Place> place = shown.text.placeAt(c.x, c.y);
        ASSERT_TRUE(place.has_value());
        EXPECT_EQ(place->piece, c.place.piece);
        EXPECT_EQ(place->offset, c.place.offset);
    }
    // Further right on the same line is further into the piece.
    ASSERT_TRUE(shown.text.settled());
    const std::optional<Place> left = shown.text.placeAt(5, top(1) + 2);
    const std::optional<Place> right = shown.text.placeAt(200, top(1) + 2);
    ASSERT_TRUE(left && right);
    EXPECT_EQ(right->piece, 1u);
    EXPECT_GT(right->offset, left->offset);
}

}  // namespace
}  // namespace qv
