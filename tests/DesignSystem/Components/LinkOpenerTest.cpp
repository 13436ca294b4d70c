#include "DesignSystem/Components/LinkOpener.h"

#include <gtest/gtest.h>
#include <gtkmm/button.h>
#include <gtkmm/window.h>

#include <memory>
#include <optional>
#include <string>

#include "Support/RunUntilDone.h"
#include "Support/Ui/Links.h"

namespace qv {
namespace {

class LinkOpenerTest : public ::testing::Test {
protected:
    void SetUp() override { window.set_child(button); }
    void TearDown() override { window.destroy(); }

    // What `failed` was told, once.
    std::function<void(const std::string&)> recordFailure() {
        return [this](const std::string& message) {
            EXPECT_FALSE(failure.has_value()) << "reported twice";
            failure = message;
        };
    }

    Gtk::Window window;
    Gtk::Button button;
    std::optional<std::string> failure;
};

TEST_F(LinkOpenerTest, OnlyWebAddressesAreOpenable) {
    const std::pair<const char*, bool> cases[] = {
        {"https://example.com/docs", true},
        {"http://example.com", true},
        {"HTTPS://example.com", true},
        {"file:///etc/passwd", false},
        {"javascript:alert(1)", false},
        {"x-scheme-handler:whatever", false},
        {"not a url", false},
        {"", false},
    };
    for (const auto& [url, ok] : cases) EXPECT_EQ(link_opener::isWebAddress(url), ok) << url;
}

// The address goes to the desktop with the widget's window as its parent, and the call returns
// before any answer; only a refusal is reported, with the text the places show.
TEST_F(LinkOpenerTest, TheWindowIsTheParentAndOnlyARefusalIsReported) {
    test::RecordedLinks links;
    link_opener::open(button, "https://example.com/a", recordFailure());
    ASSERT_EQ(links.requests().size(), 1u);
    EXPECT_EQ(links.requests()[0].parent, window.gobj());
    EXPECT_EQ(links.requests()[0].url, "https://example.com/a");
    links.acceptLast();
    EXPECT_EQ(failure, std::nullopt);

    link_opener::open(button, "https://example.com/b", recordFailure());
    links.refuseLast();
    EXPECT_EQ(failure, std::string(link_opener::kOpenFailed));

    // A widget outside any window still opens it, with no parent.
    Gtk::Button loose;
    link_opener::open(loose, "https://example.com/c");
    ASSERT_EQ(links.requests().size(), 3u);
    EXPECT_EQ(links.requests()[2].parent, nullptr);
}

// Anything but a web address never reaches the desktop, and says so later, as a refusal does.
TEST_F(LinkOpenerTest, OtherAddressesAreRefusedWithoutAsking) {
    test::RecordedLinks links;
    for (const char* url : {"file:///etc/passwd", "javascript:alert(1)", ""}) {
        SCOPED_TRACE(url);
        failure.reset();
        link_opener::open(button, url, recordFailure());
        EXPECT_EQ(failure, std::nullopt) << "reported before the call returned";
        ASSERT_TRUE(test::waitFor([&] { return failure.has_value(); }, "the refusal"));
        EXPECT_EQ(*failure, link_opener::kOpenFailed);
    }
    EXPECT_TRUE(links.requests().empty());
}

// An answer that comes after the widget went away reaches nobody.
TEST_F(LinkOpenerTest, ALateAnswerForAGoneWidgetIsDropped) {
    test::RecordedLinks links;
    bool told = false;
    {
        auto gone = std::make_unique<Gtk::Button>();
        link_opener::open(*gone, "https://example.com/",
                          [&told](const std::string&) { told = true; });
        link_opener::open(*gone, "javascript:void(0)",
                          [&told](const std::string&) { told = true; });
    }
    links.refuseLast();
    test::drainMainLoop();
    EXPECT_FALSE(told);
}

// GTK's own launcher answers asynchronously: an address nothing on the desktop handles comes
// back as an error on the main loop, not from within the call. (A scheme no program claims, so
// nothing is started whatever is installed.)
TEST_F(LinkOpenerTest, GtksLauncherAnswersLaterWithTheError) {
    window.present();
    std::optional<std::string> error;
    bool answered = false;
    link_opener::showWithGtk(window.gobj(), "qv-test-unclaimed:nothing", [&](const GError* e) {
        answered = true;
        if (e != nullptr) error = e->message;
    });
    EXPECT_FALSE(answered);
    ASSERT_TRUE(test::waitFor([&] { return answered; }, "GTK's answer"));
    EXPECT_TRUE(error.has_value());
}

}  // namespace
}  // namespace qv
