/*
 * Keeps one process-wide maker of launch contexts; a launch uses GIO's plain context when no maker
 * is set or it returns null.
 */
#include "Platform/Core/AppLaunch.h"

#include <utility>

namespace qv::app_launch {
namespace {

ContextMaker& maker() {
    static ContextMaker instance;
    return instance;
}

}  // namespace

void setContextMaker(ContextMaker contextMaker) { maker() = std::move(contextMaker); }

gobj::Ptr<GAppLaunchContext> newContext() {
    if (maker()) {
        if (auto context = maker()()) return context;
    }
    return gobj::adopt(g_app_launch_context_new());
}

}  // namespace qv::app_launch
