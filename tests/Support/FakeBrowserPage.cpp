/*
 * Plays back a scripted page: evaluate and callFunction note the script in `calls`, then share
 * answer, which looks the text up after a short wait. Both are plain functions that return
 * answer's task, so a call is on record as soon as it is made. The tables are public and read at
 * answer time, so a test can change them between calls.
 */
#include "Support/FakeBrowserPage.h"

#include <algorithm>
#include <chrono>

#include "Platform/Core/Async.h"

namespace qv::test {

void FakeBrowserPage::load(const std::string& address) {
    loads.push_back(address);
    url = address;
    // A test that plays a redirect sets startUrl after load; until then navigationStartUrl gives
    // `url`.
    startUrl.reset();
}

PageValue FakeBrowserPage::text(std::string value) {
    return PageValue{PageValue::Kind::Text, std::move(value), 0, false};
}

Task<Result<PageValue>> FakeBrowserPage::answer(std::string script, Cancellable cancellable) {
    if (std::find(hanging.begin(), hanging.end(), script) != hanging.end()) {
        Result<void> slept = co_await sleepFor(std::chrono::hours(1), cancellable);
        (void)slept;
        co_return fail(ErrorCode::Cancelled, "cancelled");
    }
    // Answer from the main loop, as WebKit does.
    Result<void> slept = co_await sleepFor(std::chrono::milliseconds(1), cancellable);
    (void)slept;
    // The wait's result is dropped, so a cancel during that millisecond still gets the table's
    // answer.
    const auto it = answers.find(script);
    if (it == answers.end()) co_return PageValue{};
    co_return it->second;
}

Task<Result<PageValue>> FakeBrowserPage::evaluate(std::string script, Cancellable cancellable) {
    calls.push_back({script, nullptr});
    return answer(std::move(script), std::move(cancellable));
}

Task<Result<PageValue>> FakeBrowserPage::callFunction(std::string body, Json arguments,
                                                      Cancellable cancellable) {
    calls.push_back({body, std::move(arguments)});
    return answer(std::move(body), std::move(cancellable));
}

Task<Result<std::vector<std::uint8_t>>> FakeBrowserPage::snapshotPng(Cancellable cancellable) {
    Result<void> slept = co_await sleepFor(std::chrono::milliseconds(1), cancellable);
    (void)slept;
    if (!png) co_return fail(ErrorCode::Unavailable, "no image");
    co_return *png;
}

}  // namespace qv::test
