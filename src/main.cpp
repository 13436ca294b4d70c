/*
 * Starts the program: command-line requests that need no display are answered before any
 * application object is made.
 */
#include "App/Application.h"
#include "App/CommandLine.h"
#include "Platform/Core/HeapTrim.h"

int main(int argc, char** argv) {
    qv::deferHeapLimit();
    if (auto status = qv::command_line::answerWithoutDisplay(argc, argv)) return *status;
    qv::prepareStartupHeap(16 * 1024 * 1024);
    auto app = qv::Application::create();
    return app->run(argc, argv);
}
