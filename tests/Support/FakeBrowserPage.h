#pragma once

#include <deque>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "Services/Inspection/BrowserPage.h"

namespace qv::test {

// A scripted page for the browser controller. Scripts answer from a table (a missing entry
// answers "undefined"); a script listed in `hanging` never answers until its cancellable fires.
class FakeBrowserPage : public BrowserPage {
public:
    struct Call {
        std::string script;  // the script, or the function body
        Json arguments;      // null for plain scripts
    };

    std::optional<std::string> url;
    std::map<std::string, Result<PageValue>> answers;
    std::vector<std::string> hanging;
    std::optional<std::vector<std::uint8_t>> png;

    std::vector<Call> calls;
    std::vector<std::string> loads;

    std::optional<std::string> currentUrl() const override { return url; }
    // Where the navigation to `url` started, when a redirect brought it there.
    std::optional<std::string> startUrl;
    std::optional<std::string> navigationStartUrl() const override {
        return startUrl ? startUrl : url;
    }
    void load(const std::string& address) override;
    Task<Result<PageValue>> evaluate(std::string script, Cancellable cancellable) override;
    Task<Result<PageValue>> callFunction(std::string body, Json arguments,
                                         Cancellable cancellable) override;
    Task<Result<std::vector<std::uint8_t>>> snapshotPng(Cancellable cancellable) override;

    static PageValue text(std::string value);

private:
    Task<Result<PageValue>> answer(std::string script, Cancellable cancellable);
};

}  // namespace qv::test
