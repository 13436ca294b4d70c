#include "App/CommandLine.h"

#include <cstdio>

#include "Platform/Core/BuildInfo.h"
#include "Platform/Core/GObjectPtr.h"

namespace qv::command_line {

namespace {

struct Answer {
    bool startProgram = false;
};

gint handleLocally(GApplication*, GVariantDict* options, Answer* answer) {
    if (g_variant_dict_contains(options, "version")) {
        std::printf("Quorvane %s\n", kAppVersion);
        return 0;
    }
    answer->startProgram = true;
    return 0;
}

}  // namespace

void addOptions(GApplication* app) {
    static const GOptionEntry entries[] = {
        {"version", 0, G_OPTION_FLAG_NONE, G_OPTION_ARG_NONE, nullptr,
         "Show the program's version and exit", nullptr},
        {nullptr, 0, G_OPTION_FLAG_NONE, G_OPTION_ARG_NONE, nullptr, nullptr, nullptr},
    };
    g_application_add_main_option_entries(app, entries);
    g_application_set_option_context_summary(
        app, "Talk to an AI agent about the websites you keep in GitHub repositories.");
}

std::optional<int> answerWithoutDisplay(int argc, char** argv) {
    // A bare GApplication parses the same options as the real one; --help and a wrong option
    // end inside its run, and it never registers or activates: the handler always ends it.
    auto app = gobj::adopt(g_application_new(kAppId, G_APPLICATION_NON_UNIQUE));
    addOptions(app.get());
    Answer answer;
    g_signal_connect(app.get(), "handle-local-options", G_CALLBACK(handleLocally), &answer);
    const int status = g_application_run(app.get(), argc, argv);
    if (answer.startProgram && status == 0) return std::nullopt;
    return status;
}

}  // namespace qv::command_line
