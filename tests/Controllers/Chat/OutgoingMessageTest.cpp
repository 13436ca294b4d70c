/*
 * Walks a message through begin() and settle() and checks what a retry would send along the way.
 * settle(false) hands the sent message back and keeps its text as refused, while settle(true)
 * clears that text. retryText() prefers the refused text and falls back to the transcript.
 */
#include "Controllers/Chat/OutgoingMessage.h"
#include "Support/ChatMessages.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace qv {
namespace {

using test::message;

OutgoingMessage::Sent sent(std::string text) {
    Attachment file;
    file.filename = text + ".txt";
    return {.draft = "draft of " + text, .text = text, .attachments = {file}};
}

TEST(OutgoingMessage, ARefusedMessageComesBackAndIsWhatARetrySends) {
    const std::vector<ChatMessage> transcript = {message(ChatRole::User, "earlier"),
                                                 message(ChatRole::Assistant, "done")};
    OutgoingMessage outgoing;
    EXPECT_FALSE(outgoing.sending());
    // Nothing is refused yet, so the text comes from the user's message, not from the assistant's
    // later reply.
    EXPECT_EQ(outgoing.retryText(transcript), "earlier");

    const OutgoingMessage::Sent first = sent("first");
    outgoing.begin(first);
    EXPECT_TRUE(outgoing.sending());
    EXPECT_EQ(outgoing.settle(false), first);
    EXPECT_FALSE(outgoing.sending());
    EXPECT_EQ(outgoing.retryText(transcript), "first");

    // A message accepted later ends the retry of the refused one.
    outgoing.begin(sent("second"));
    // While the second message is in flight the refused text is still the first one; only the
    // answer changes it.
    EXPECT_EQ(outgoing.retryText(transcript), "first");
    EXPECT_EQ(outgoing.settle(true), std::nullopt);
    EXPECT_EQ(outgoing.refusedText(), std::nullopt);
    EXPECT_EQ(outgoing.retryText(transcript), "earlier");

    outgoing.begin(sent("third"));
    outgoing.settle(false);
    outgoing.forgetRefused();
    EXPECT_EQ(outgoing.retryText(transcript), "earlier");
    // With no refusal and an empty transcript there is nothing to retry.
    EXPECT_EQ(outgoing.retryText({}), std::nullopt);
}

TEST(OutgoingMessage, AnAnswerWithNothingInFlightGivesNothingBack) {
    OutgoingMessage outgoing;
    outgoing.begin(sent("first"));
    outgoing.settle(false);
    // A second answer for the same message finds nothing to give back and keeps the refusal.
    EXPECT_EQ(outgoing.settle(false), std::nullopt);
    EXPECT_EQ(outgoing.refusedText(), "first");
    EXPECT_FALSE(outgoing.sending());
}

}  // namespace
}  // namespace qv
