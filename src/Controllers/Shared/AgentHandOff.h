#pragma once

#include <memory>
#include <string>

#include "Controllers/Shared/WindowHooks.h"

namespace qv {

class AgentEngine;

// Starts a new chat with `prompt` waiting in its composer and shows the agent, once the window
// lets a new chat start (staged changes ask first; declined, nothing changes). Nothing is sent.
void handOffToAgent(const WindowHooks& hooks, std::shared_ptr<AgentEngine> engine,
                    std::string prompt);

}  // namespace qv
