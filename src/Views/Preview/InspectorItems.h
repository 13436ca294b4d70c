#pragma once

#include <glib-object.h>

#include <cstdint>
#include <optional>
#include <string>

#include "Models/ConsoleLog.h"
#include "Models/NetworkRequest.h"

namespace qv {

// List items of the inspector panels. Plain GObjects rather than wrapped gtkmm objects: a burst
// of ten thousand console lines makes ten thousand of them in one frame.

// One console row: the level and the text as the row shows it (cut to the row's limit).
GType consoleItemType();
GObject* newConsoleItem(const ConsoleLog& log);  // (transfer full)
ConsoleLog::Level consoleItemLevel(GObject* item);
const char* consoleItemText(GObject* item);

// One request row.
GType requestItemType();
GObject* newRequestItem(const NetworkRequest& request);  // (transfer full)
const NetworkRequest& requestItemValue(GObject* item);

}  // namespace qv
