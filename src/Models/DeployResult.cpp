/*
 * Turns the outcome of a deployment into one sentence for the user; the message text is used for
 * Failed alone, where it follows a fixed prefix.
 */
#include "Models/DeployResult.h"

namespace qv {

std::string DeployResult::note() const {
    switch (kind) {
        case Kind::Triggered:
            return "Deploy hook fired \u2014 your host is rebuilding now.";
        case Kind::AutoDeployed:
            return "This host rebuilds automatically on push.";
        case Kind::Manual:
            return "No auto-deploy \u2014 sync the change to your server manually.";
        case Kind::NoHook:
            return "Add a deploy hook URL to trigger rebuilds from here.";
        case Kind::Failed:
            return "Deploy failed: " + message;
    }
    return {};
}

}  // namespace qv
