#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "Platform/Core/Cancellable.h"
#include "Platform/Core/Error.h"
#include "Platform/Core/Json.h"
#include "Platform/Core/Task.h"

namespace qv {

// A value that a page script gave back, before it is turned into the agent's text.
struct PageValue {
    enum class Kind {
        Undefined,
        Text,
        Number,
        Boolean,
        JsonText,  // an array or object: `text` holds its compact JSON
        Other,     // null, a date, or a value JSON cannot write: `text` describes it
    };

    Kind kind = Kind::Undefined;
    std::string text;
    double number = 0;
    bool boolean = false;

    bool operator==(const PageValue&) const = default;
};

// The live page as the browser controller drives it: implemented by the preview's WebKit view
// and by doubles in tests. Main thread only.
class BrowserPage {
public:
    virtual ~BrowserPage() = default;

    // The address the page shows now, if any.
    virtual std::optional<std::string> currentUrl() const = 0;

    // The address the navigation that brought the current page was asked for, before the
    // server redirected it (to another host, scheme or path). The current address when the
    // page does not know.
    virtual std::optional<std::string> navigationStartUrl() const { return currentUrl(); }

    // Starts loading; does not wait for the page.
    virtual void load(const std::string& url) = 0;

    // Runs a script in the main frame. Fails with the page's own description of the error
    // (in Error::detail) when the script throws or gives a value that cannot be returned.
    virtual Task<Result<PageValue>> evaluate(std::string script, Cancellable cancellable) = 0;

    // Runs `body` as the body of a function in the main frame; `arguments` (a JSON object) become
    // its named parameters, so data never has to be quoted into script text.
    virtual Task<Result<PageValue>> callFunction(std::string body, Json arguments,
                                                 Cancellable cancellable) = 0;

    // PNG bytes of the visible content; fails when no image could be taken.
    virtual Task<Result<std::vector<std::uint8_t>>> snapshotPng(Cancellable cancellable) = 0;
};

}  // namespace qv
