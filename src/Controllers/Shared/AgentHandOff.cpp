#include "Controllers/Shared/AgentHandOff.h"

#include <utility>

#include "Engine/AgentEngine.h"

namespace qv {

void handOffToAgent(const WindowHooks& hooks, std::shared_ptr<AgentEngine> engine,
                    std::string prompt) {
    hooks.startNewChat([engine = std::move(engine), hooks, prompt = std::move(prompt)] {
        if (engine) {
            // The prompt is set first: a new chat keeps a prepared prompt, and the chat view
            // takes it into its composer when it shows.
            engine->setPrefilledPrompt(prompt);
            engine->newChat();
        }
        hooks.navigate(Destination::Agent);
    });
}

}  // namespace qv
