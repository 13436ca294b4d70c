#pragma once

#include <gio/gio.h>

#include <functional>

#include "Platform/Core/GObjectPtr.h"

namespace qv::app_launch {

// Makes a new context for one launch (transfer full). Main thread only.
using ContextMaker = std::function<gobj::Ptr<GAppLaunchContext>()>;

// The window side hands in its display's context, which gives a started program a startup
// notification or an activation token, so that it comes to the front instead of opening behind.
void setContextMaker(ContextMaker maker);

// A context for one launch: the display's once set, else GIO's plain one.
gobj::Ptr<GAppLaunchContext> newContext();

}  // namespace qv::app_launch
