#include "Models/ChatMessage.h"

#include <gtest/gtest.h>

#include <random>
#include <string>

#include "Platform/Core/Base64.h"

#include "Platform/Core/Json.h"

namespace qv {
namespace {

constexpr const char* kMessageId = "6F9619FF-8B86-4011-B42D-00C04FC964FF";
constexpr const char* kEventId = "00000000-0000-4000-8000-000000000001";
constexpr const char* kFileId = "00000000-0000-4000-8000-000000000002";

ChatMessage sample() {
    ChatMessage message;
    message.id = *Uuid::parse(kMessageId);
    message.role = ChatRole::Assistant;
    message.text = "Done.";
    message.toolEvents = {ToolEvent{*Uuid::parse(kEventId), "read_file", "Read index.html",
                                    ToolEvent::Status::Success}};
    message.attachments = {Attachment{*Uuid::parse(kFileId), "a.txt", "text/plain", "hi!"}};
    message.date = fromReferenceSeconds(786000000.5);
    return message;
}

const std::string kSampleJson =
    std::string(R"({"id":")") + kMessageId +
    R"(","role":"assistant","text":"Done.","toolEvents":[{"id":")" + kEventId +
    R"(","name":"read_file","summary":"Read index.html","status":"success"}],)"
    R"("attachments":[{"id":")" +
    kFileId + R"(","filename":"a.txt","mimeType":"text/plain","data":"aGkh"}],"date":786000000.5})";

std::optional<ChatMessage> read(const std::string& text) {
    auto json = parseJson(text);
    EXPECT_TRUE(json) << text;
    return json ? ChatMessage::fromJson(*json) : std::nullopt;
}

TEST(ChatMessageTest, JsonFormWithoutReasoning) {
    EXPECT_EQ(dumpJson(sample().toJson()), kSampleJson);
    EXPECT_EQ(read(kSampleJson), sample());
}

TEST(ChatMessageTest, ReasoningIsOmittedOnlyWhenAbsent) {
    ChatMessage message = sample();
    message.reasoning = "";
    std::string text = dumpJson(message.toJson());
    EXPECT_NE(text.find(R"("reasoning":"","date")"), std::string::npos) << text;
    EXPECT_EQ(read(text), message);
}

TEST(ChatMessageTest, StrictReading) {
    auto replace = [](std::string text, const std::string& from, const std::string& to) {
        size_t at = text.find(from);
        EXPECT_NE(at, std::string::npos) << from;
        return text.replace(at, from.size(), to);
    };
    struct Case {
        std::string json;
        bool readable;
    };
    const Case cases[] = {
        {replace(kSampleJson, R"("date":786000000.5)", R"("date":1,"reasoning":null)"), true},
        {replace(kSampleJson, R"(,"date":786000000.5)", ""), false},
        {replace(kSampleJson, R"("date":786000000.5)", R"("date":"2024-01-01")"), false},
        {replace(kSampleJson, R"("role":"assistant")", R"("role":"Assistant")"), false},
        {replace(kSampleJson, R"("role":"assistant")", R"("role":"moderator")"), false},
        {replace(kSampleJson, R"("status":"success")", R"("status":"SUCCESS")"), false},
        {replace(kSampleJson, R"("data":"aGkh")", R"("data":"aGk")"), false},
        {replace(kSampleJson, R"("data":"aGkh")", R"("data":"aG*h")"), false},
        {replace(kSampleJson, R"("mimeType":"text/plain",)", ""), false},
        {replace(kSampleJson, R"("summary":"Read index.html",)", ""), false},
        {replace(kSampleJson, R"("toolEvents":[)", R"("toolEvents":[1,)"), false},
        {replace(kSampleJson, R"("text":"Done.")", R"("text":null)"), false},
        {replace(kSampleJson, R"("date":786000000.5)", R"("date":1,"reasoning":7)"), false},
        {replace(kSampleJson, R"("date":786000000.5)", R"("date":1,"unknown":[])"), true},
        {replace(kSampleJson, kMessageId, "6f9619ff-8b86-4011-b42d-00c04fc964ff"), true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.json);
        EXPECT_EQ(read(c.json).has_value(), c.readable);
    }
}

TEST(ChatMessageTest, MessagesThatDifferOnlyInDateAreUnequal) {
    ChatMessage a = sample();
    ChatMessage b = a;
    b.date += std::chrono::microseconds(1);
    EXPECT_NE(a, b);
}

TEST(ChatMessageTest, BinaryAttachmentSurvivesTheRoundTrip) {
    ChatMessage message = sample();
    std::string bytes;
    for (int i = 0; i < 256; ++i) {
        bytes += static_cast<char>(i);
    }
    message.attachments[0].data = bytes;
    message.text = "invalid \xC3 utf-8";
    auto back = read(dumpJson(message.toJson()));
    ASSERT_TRUE(back);
    EXPECT_EQ(back->attachments[0].data, bytes);
    EXPECT_EQ(back->text, "invalid \xEF\xBF\xBD utf-8");
}

TEST(AttachmentTest, IsTextual) {
    struct Case {
        const char* filename;
        const char* mimeType;
        bool textual;
    };
    const Case cases[] = {
        {"photo.png", "text/whatever", true},
        {"NOTES.MD", "application/octet-stream", true},
        {"Makefile", "application/x-make", false},
        {"config.toml", "", true},
        {"dir.json/file", "image/png", false},
        {"archive.tar.gz", "application/gzip", false},
        {"x.Swift", "", true},
        {"a.png", "Text/plain", false},
        {".ini", "", true},
        {"page.htm", "", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.filename);
        Attachment attachment{Uuid::generate(), c.filename, c.mimeType, ""};
        EXPECT_EQ(attachment.isTextual(), c.textual);
    }
}

TEST(AttachmentTest, DataDecodingMatchesTheStrictDecoder) {
    std::vector<std::string> cases = {
        "",
        "=",
        "==",
        "===",
        "====",
        "A",
        "AA",
        "AAA",
        "AAAA",
        "AA==",
        "AAA=",
        "A===",
        "AB==",
        "AQ==",
        "AR==",
        "aGkh",
        "aGk=",
        "aG=k",
        "aG==aGkh",
        "aGkh\n",
        "aGkh ",
        " aGk",
        "aGk*",
        "-_-_",
        "++//",
        "////",
        "aGVsbG8gd29ybGQ=",
        "aGVsbG8gd29ybGQ==",
        "AAAA====",
    };
    std::mt19937 random(7);
    for (int i = 0; i < 2000; ++i) {
        std::string text;
        const int length = static_cast<int>(random() % 13);
        for (int j = 0; j < length; ++j) {
            text += "AZaz09+/=-\n"[random() % 11];
        }
        cases.push_back(text);
    }
    for (const std::string& text : cases) {
        EXPECT_EQ(Attachment::decodeData(text), base64Decode(text)) << text;
    }
}

// GLib's wording: a no-break space before the unit, and a size just under a unit keeps the
// smaller one ("1000.0 kB").
TEST(AttachmentTest, ByteLabelUsesDecimalUnits) {
    struct Case {
        size_t size;
        const char* label;
    };
    const Case cases[] = {
        {0, "0 bytes"},
        {1, "1 byte"},
        {999, "999 bytes"},
        {1000, "1.0\u00A0kB"},
        {1500, "1.5\u00A0kB"},
        {999949, "999.9\u00A0kB"},
        {999999, "1000.0\u00A0kB"},
        {2500000, "2.5\u00A0MB"},
    };
    for (const Case& c : cases) {
        Attachment attachment;
        attachment.data.assign(c.size, 'x');
        EXPECT_EQ(attachment.byteLabel(), c.label) << c.size;
    }
}

}  // namespace
}  // namespace qv
