#include "Services/Inspection/InspectorMessageHandler.h"

#include <glibmm/main.h>
#include <gtest/gtest.h>

#include <memory>

namespace qv {
namespace {

void drainMainLoop() {
    auto context = Glib::MainContext::get_default();
    while (context->iteration(false)) {
    }
}

TEST(InspectorMessageHandler, TakesObjectsUnderItsNameLaterAndInOrder) {
    auto model = std::make_shared<WebInspectorModel>();
    InspectorMessageHandler handler(model);
    handler.didReceive("qvInspector", R"({"type":"console","text":"first"})");
    handler.didReceive("qvInspector", R"({"type":"console","text":"second"})");
    EXPECT_TRUE(model->consoleLogs().empty()) << "intake must not run inside the callback";
    drainMainLoop();
    ASSERT_EQ(model->consoleLogs().size(), 2u);
    EXPECT_EQ(model->consoleLogs()[0].text, "first");
    EXPECT_EQ(model->consoleLogs()[1].text, "second");
}

TEST(InspectorMessageHandler, DropsOtherNamesAndBodies) {
    auto model = std::make_shared<WebInspectorModel>();
    InspectorMessageHandler handler(model);
    handler.didReceive("other", R"({"type":"console","text":"x"})");
    handler.didReceive("qvInspector", R"([{"type":"console"}])");
    handler.didReceive("qvInspector", R"("text")");
    handler.didReceive("qvInspector", R"({"type":"console")");
    handler.didReceive("qvInspector", "");
    drainMainLoop();
    EXPECT_TRUE(model->consoleLogs().empty());
}

TEST(InspectorMessageHandler, PendingMessagesOutliveTheHandler) {
    auto model = std::make_shared<WebInspectorModel>();
    {
        InspectorMessageHandler handler(model);
        handler.didReceive("qvInspector", R"({"type":"console","text":"late"})");
    }
    drainMainLoop();
    EXPECT_EQ(model->consoleLogs().size(), 1u);
}

}  // namespace
}  // namespace qv
