/*
 * Describes what a model can handle; a default value claims tools but neither vision nor
 * reasoning.
 */
#pragma once

namespace qv {

struct ModelCapabilities {
    bool supportsVision = false;
    bool supportsTools = true;
    bool supportsReasoning = false;

    bool operator==(const ModelCapabilities&) const = default;
};

}  // namespace qv
