/*
 * Renders the chat screens to picture files at a range of window and pane sizes and checks how
 * many files come out, two for each size. A test builds a ChatStage, brings its engine or settings
 * into the state to be pictured, then hands renderGallery a name, a builder, the sizes and a
 * readiness check. The builder stamps the time on the test's Settled object and the check reads
 * that stamp, so both must use the same object and it must outlive the render.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <string>
#include <vector>

#include "App/ScreenFactories.h"
#include "Support/Ui/Gallery.h"
#include "Views/Chat/AgentScreenView.h"
#include "Views/Chat/ChatStage.h"
#include "Views/Chat/ChatView.h"

namespace qv {
namespace {

using test::ChatStage;

ToolEvent tool(std::string name, std::string summary, ToolEvent::Status status) {
    ToolEvent e;
    e.name = std::move(name);
    e.summary = std::move(summary);
    e.status = status;
    return e;
}

// A short conversation with every piece a bubble can carry.
std::vector<ChatMessage> conversation() {
    using S = ToolEvent::Status;
    ChatMessage ask;
    ask.role = ChatRole::User;
    ask.text = "The hero looks cramped on phones. Can you give it more room and check the header?";
    Attachment shot;
    shot.filename = "hero-phone.png";
    shot.mimeType = "image/png";
    // 48,000 bytes of 'x' give the attachment a size to show but do not form a PNG, so nothing can
    // be decoded from them.
    shot.data = std::string(48'000, 'x');
    Attachment notes;
    notes.filename = "notes.md";
    notes.mimeType = "text/markdown";
    notes.data = "Padding feels tight.";
    ask.attachments = {shot, notes};

    ChatMessage answer;
    answer.role = ChatRole::Assistant;
    answer.reasoning =
        "The hero uses a fixed 12px padding. On narrow screens the headline wraps "
        "into four lines; a fluid clamp() would keep it to two.";
    // One failed call stands among three that succeed, so a single picture shows both looks.
    answer.toolEvents = {tool("list_files", "Listed the repository", S::Success),
                         tool("read_file", "Read index.html", S::Success),
                         tool("read_file", "Read styles/site.css", S::Failure),
                         tool("write_file", "Staged styles/site.css", S::Success)};
    answer.text =
        "I widened the hero's padding with clamp() and kept the headline to two lines.\n\n"
        "The change is staged for your review.";

    ChatMessage follow;
    follow.role = ChatRole::User;
    follow.text = "Thanks! Also make the header sticky.";
    // The user's question comes first; TypingIndicator relies on that when it takes element 0
    // alone.
    return {ask, answer, follow};
}

// Rows rise and fade into place as they first show; pictures wait until they have.
struct Settled {
    // Before the first mark() this is the clock's epoch, and ready() would measure from there;
    // builders therefore mark before they build.
    std::chrono::steady_clock::time_point made;
    void mark() { made = std::chrono::steady_clock::now(); }
    // The returned check keeps a pointer to this object and reads the time afresh on each call, so
    // a later mark() starts the wait over.
    std::function<bool()> ready() {
        return [this] {
            if (std::chrono::steady_clock::now() - made > std::chrono::milliseconds(900)) {
                return true;
            }
            // Nothing else may be due on the main loop; wake it to look again.
            g_timeout_add(
                20, [](gpointer) { return G_SOURCE_REMOVE; }, nullptr);
            // The timer removes itself after one run, so each refused check leaves one wake-up
            // behind and not a repeating source.
            return false;
        };
    }
};

// Leaves the engine in the middle of an answer: the stream is begun and never ended here. An empty
// string skips its append, so either part can be pictured alone.
void streaming(ChatStage& stage, const std::string& answer, const std::string& reasoning) {
    AgentEngine& engine = *stage.rig.engine;
    AgentEngineTestPeer::setState(engine, AgentState::Thinking);
    AgentEngineTestPeer::beginStream(engine);
    if (!reasoning.empty()) engine.appendStreamReasoning(reasoning);
    // The clock moves between the two appends, so the reasoning and the answer do not arrive at
    // the same moment of the rig's time.
    stage.rig.clock += 40'000;
    if (!answer.empty()) engine.appendStreamText(answer);
}

TEST(ChatGallery, AgentScreenSplit) {
    ChatStage stage;
    Settled settled;
    stage.rig.engine->setTranscript(conversation());
    // The first two sizes are one pixel apart, so a layout that switches between them shows up in
    // neighbouring pictures.
    auto files = test::renderGallery(
        "chat-split",
        [&] {
            // Marking inside the builder ties the wait to the widget just built and not to the
            // start of the test.
            settled.mark();
            return makeAgentScreen(stage.context);
        },
        {{935, 760}, {936, 760}, {1000, 760}, {1180, 780}, {1600, 1000}, {2000, 760}},
        settled.ready());
    EXPECT_EQ(files.size(), 12u);
}

TEST(ChatGallery, EmptyChatAtCommonWindowSizes) {
    ChatStage stage;
    Settled settled;
    // Set before the screen is built, so that it starts with this value.
    stage.rig.preferences->setBoolean(AgentScreenView::kPreviewVisibleKey, false);
    auto files = test::renderGallery(
        "chat-empty",
        [&] {
            settled.mark();
            return makeAgentScreen(stage.context);
        },
        {{1180, 780}, {1600, 1000}}, settled.ready());
    EXPECT_EQ(files.size(), 4u);
}

TEST(ChatGallery, PanesWithBubblesReasoningAndToolActivity) {
    ChatStage stage;
    Settled settled;
    stage.rig.engine->setTranscript(conversation());
    AgentEngineTestPeer::setLiveToolEvents(
        *stage.rig.engine, {tool("read_file", "Read header.html", ToolEvent::Status::Success),
                            tool("write_file", "Staging header.html", ToolEvent::Status::Running)});
    streaming(stage, "Making the header sticky: adding position: sticky", "Checking z-index");
    // The pane width has to match the window's, so each width gets its own render call and
    // builder.
    for (int width : {500, 1180, 1600, 2000}) {
        auto files = test::renderGallery(
            "chat-pane",
            [&] {
                settled.mark();
                auto* view = Gtk::make_managed<ChatView>(stage.chatController());
                view->setPaneWidth(width);
                return view;
            },
            {{width, 900}}, settled.ready());
        EXPECT_EQ(files.size(), 2u);
    }
}

TEST(ChatGallery, ComposerWithFilesAndErrors) {
    ChatStage stage;
    Settled settled;
    stage.rig.engine->setTranscript(conversation());
    // With no site left, the send in the builder is refused.
    stage.rig.settings->setWorkspaces({});
    auto files = test::renderGallery(
        "chat-composer",
        [&] {
            settled.mark();
            auto* view = Gtk::make_managed<ChatView>(stage.chatController());
            view->setPaneWidth(900);
            auto controller = view->controller();
            // The refused send brings up the engine's error and returns the draft to the field;
            // the failed import then adds an error of its own, so one picture holds both.
            controller->setDraft("Make the footer links larger");
            controller->sendIfPossible();
            controller->importFailed("report.pdf is not a supported image or text file.");
            return view;
        },
        {{900, 700}}, settled.ready());
    EXPECT_EQ(files.size(), 2u);
}

TEST(ChatGallery, TypingIndicator) {
    ChatStage stage;
    Settled settled;
    // The engine is thinking but no stream has begun, so there is no answer text yet to take the
    // indicator's place.
    stage.rig.engine->setTranscript({conversation()[0]});
    AgentEngineTestPeer::setState(*stage.rig.engine, AgentState::Thinking);
    auto files = test::renderGallery(
        "chat-typing",
        [&] {
            settled.mark();
            auto* view = Gtk::make_managed<ChatView>(stage.chatController());
            view->setPaneWidth(800);
            return view;
        },
        {{800, 600}}, settled.ready());
    EXPECT_EQ(files.size(), 2u);
}

TEST(ChatGallery, IdleScreen) {
    ChatStage stage;
    Settled settled;
    // 619 and 620 are again a pair one pixel apart, to picture both sides of that step.
    for (int width : {619, 620, 720, 1100, 1360}) {
        auto files = test::renderGallery(
            "chat-idle",
            [&] {
                settled.mark();
                auto* view = Gtk::make_managed<ChatView>(stage.chatController());
                view->setPaneWidth(width);
                return view;
            },
            {{width, 900}}, settled.ready());
        EXPECT_EQ(files.size(), 2u);
    }
}

}  // namespace
}  // namespace qv
