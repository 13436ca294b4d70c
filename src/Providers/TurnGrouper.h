#pragma once

#include <nlohmann/json.hpp>

#include <string>
#include <string_view>
#include <utility>

namespace qv {

// Turns for the formats that take the system text apart from the conversation and want each
// run of tool results sent as one user turn: system messages join into one text, and a turn
// with no blocks is left out. `blocksKey` names a turn's list of blocks in the format.
class TurnGrouper {
public:
    using Json = nlohmann::ordered_json;

    explicit TurnGrouper(const char* blocksKey) : blocksKey_(blocksKey) {}

    void addSystem(std::string_view text) {
        if (!system_.empty()) system_ += "\n\n";
        system_ += text;
    }
    void addToolResult(Json block) { toolResults_.push_back(std::move(block)); }
    void addTurn(const char* role, Json blocks) {
        flushToolResults();
        if (!blocks.empty()) {
            turns_.push_back(Json{{"role", role}, {blocksKey_, std::move(blocks)}});
        }
    }

    const std::string& system() const { return system_; }
    Json takeTurns() {
        flushToolResults();
        return std::exchange(turns_, Json::array());
    }

private:
    void flushToolResults() {
        if (toolResults_.empty()) return;
        turns_.push_back(Json{{"role", "user"}, {blocksKey_, std::move(toolResults_)}});
        toolResults_ = Json::array();
    }

    const char* blocksKey_;
    std::string system_;
    Json toolResults_ = Json::array();
    Json turns_ = Json::array();
};

}  // namespace qv
