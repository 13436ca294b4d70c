/*
 * Checks that a change of one controller property is passed to the handler of that property and to
 * no other. One set of handlers records its own names, a second set is left empty, and each
 * property is sent through both.
 */
#include "Controllers/Chat/ChatChanges.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace qv {
namespace {

using Property = ChatController::Property;

TEST(ChatChanges, EachPropertyReachesItsOwnHandlerOnly) {
    std::vector<std::string> heard;
    // The name is captured by value because the parameter is gone once the handler has been built;
    // the list is shared by reference so that all handlers write to it.
    auto hear = [&heard](const char* name) { return [&heard, name] { heard.push_back(name); }; };
    const ChatChanges all{
        .draft = hear("draft"),
        .attachments = hear("attachments"),
        .attachmentError = hear("attachmentError"),
        .sendability = hear("sendability"),
        .reviewingChange = hear("reviewingChange"),
        .approvingAll = hear("approvingAll"),
        .transcript = hear("transcript"),
        .liveAnswer = hear("liveAnswer"),
        .liveToolEvents = hear("liveToolEvents"),
        .pendingChanges = hear("pendingChanges"),
        .runState = hear("runState"),
        .error = hear("error"),
        .activeSite = hear("activeSite"),
    };
    // A property added to the controller needs a handler above and a row here, or its routing goes
    // untested.
    const struct {
        Property property;
        const char* handler;
    } cases[] = {
        {Property::Draft, "draft"},
        {Property::Attachments, "attachments"},
        {Property::AttachmentError, "attachmentError"},
        {Property::Sendability, "sendability"},
        {Property::ReviewingChange, "reviewingChange"},
        {Property::ApprovingAll, "approvingAll"},
        {Property::Transcript, "transcript"},
        {Property::LiveAnswer, "liveAnswer"},
        {Property::LiveToolEvents, "liveToolEvents"},
        {Property::PendingChanges, "pendingChanges"},
        {Property::RunState, "runState"},
        {Property::Error, "error"},
        {Property::ActiveSite, "activeSite"},
    };
    const ChatChanges none;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.handler);
        // Starting empty each round lets the comparison with a one-element list catch extra
        // handlers as well as a missing one.
        heard.clear();
        all(c.property);
        EXPECT_EQ(heard, std::vector<std::string>{c.handler});
        // A part with no handler for a change leaves it alone.
        none(c.property);
        EXPECT_EQ(heard.size(), 1u);
    }
}

}  // namespace
}  // namespace qv
