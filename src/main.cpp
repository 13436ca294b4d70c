#include "App/Application.h"
#include "App/CommandLine.h"

int main(int argc, char** argv) {
    if (auto status = qv::command_line::answerWithoutDisplay(argc, argv)) return *status;
    auto app = qv::Application::create();
    return app->run(argc, argv);
}
