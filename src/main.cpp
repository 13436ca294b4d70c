#include "App/Application.h"

int main(int argc, char** argv) {
    auto app = qv::Application::create();
    return app->run(argc, argv);
}
