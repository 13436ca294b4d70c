#pragma once

#include <string>
#include <vector>

#include "Models/HeadlessResult.h"
#include "Platform/Core/Error.h"
#include "Platform/Core/Task.h"

namespace qv {

// One site as the bridge lists it.
struct BridgeSite {
    std::string name;
    std::string owner;
    std::string repo;
    std::string branch;
    std::string techStack;   // display name
    std::string deployment;  // display name
    bool active = false;

    bool operator==(const BridgeSite&) const = default;
};

struct BridgeDebugReply {
    std::string briefPath;
    std::string prompt;
    std::string markdown;
};

// What the bridge needs of the running application: the settings store's sites and the engine.
// The application implements it; the bridge holds it weakly and answers "app not ready" once it
// is gone or reports not ready.
class BridgeHost {
public:
    virtual ~BridgeHost() = default;

    virtual bool ready() const = 0;
    // In the order of the user's site list; `active` marks the active site, which falls back to
    // the first site when no valid site is chosen.
    virtual std::vector<BridgeSite> sites() const = 0;
    // Makes the site at `index` of sites() the active one and saves the settings.
    virtual void activateSite(size_t index) = 0;
    // Sets the settings' model (even to "") and saves the settings.
    virtual void setModel(const std::string& model) = 0;
    virtual Task<HeadlessResult> runHeadless(std::string prompt, bool autoApprove) = 0;
    // Writes a debug brief of the active site for `target` (an agent target's raw value, already
    // checked) and returns where it went with its prompt and markdown; the error is the reply text.
    virtual Task<Result<BridgeDebugReply, std::string>> debug(std::string target) = 0;
};

}  // namespace qv
