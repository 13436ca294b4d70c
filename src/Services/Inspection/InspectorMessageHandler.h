#pragma once

#include <memory>
#include <string_view>

#include "Services/Inspection/WebInspectorModel.h"

namespace qv {

// Receives what pages post to the "qvInspector" handler. Each web view has its own handler; all
// of them feed the one store, which the handler keeps alive.
class InspectorMessageHandler {
public:
    static constexpr std::string_view kName = "qvInspector";

    explicit InspectorMessageHandler(std::shared_ptr<WebInspectorModel> model);

    const std::shared_ptr<WebInspectorModel>& model() const { return model_; }

    // Main thread. `body` is the posted value as JSON text. Accepted messages are taken in by
    // the store later on the main loop, one at a time and in arrival order, never inside this
    // call. An object whose strings are not Unicode (a lone surrogate) is taken in with U+FFFD
    // in their place; everything else that is not a JSON object posted under kName is dropped.
    void didReceive(std::string_view name, std::string_view body);

private:
    std::shared_ptr<WebInspectorModel> model_;
};

}  // namespace qv
