#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "Platform/Core/Json.h"
#include "Services/Inspection/BrowserPage.h"

namespace qv::test {

// The live page as a double for the agent's snapshot and page tools: answers the controller's
// scripts from fields the test sets.
class FakeSnapshotPage : public BrowserPage {
public:
    std::optional<std::string> url = std::string("https://acme.example/");
    std::string title = "Acme";
    std::string visibleText = "Welcome to Acme";
    std::vector<std::string> loads;
    std::vector<Json> calls;
    // Answers click and type; the default says what a real page would.
    std::function<Result<PageValue>(const Json& arguments)> onCall;
    // Answers every script that is not one of the snapshot's own.
    std::function<Result<PageValue>(const std::string& script)> onEvaluate;
    std::optional<std::vector<std::uint8_t>> png;

    std::optional<std::string> currentUrl() const override { return url; }
    void load(const std::string& address) override {
        loads.push_back(address);
        url = address;
    }
    Task<Result<PageValue>> evaluate(std::string script, Cancellable) override {
        if (script == "location.href") co_return text(url.value_or(""));
        if (script == "document.title") co_return text(title);
        if (script.find("innerText") != std::string::npos) co_return text(visibleText);
        if (onEvaluate) co_return onEvaluate(script);
        co_return text("");
    }
    Task<Result<PageValue>> callFunction(std::string, Json arguments, Cancellable) override {
        calls.push_back(arguments);
        if (onCall) co_return onCall(arguments);
        co_return text("clicked <button>");
    }
    Task<Result<std::vector<std::uint8_t>>> snapshotPng(Cancellable) override {
        if (png) co_return *png;
        co_return fail(ErrorCode::Unavailable, "no image");
    }

    static Result<PageValue> text(std::string value) {
        PageValue v;
        v.kind = PageValue::Kind::Text;
        v.text = std::move(value);
        return v;
    }
};

}  // namespace qv::test
