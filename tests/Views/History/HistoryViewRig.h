#pragma once

#include <memory>

#include "App/ScreenContext.h"
#include "Controllers/History/HistoryController.h"

namespace qv::test {

// The history controller the window makes for one showing of the screen.
inline std::shared_ptr<HistoryController> historyController(const ScreenContext& context) {
    return HistoryController::create(
        {context.settings, context.gitHubBaseURL, context.http, [] { return qv::now(); }});
}

}  // namespace qv::test
