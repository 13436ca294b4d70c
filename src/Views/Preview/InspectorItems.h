#pragma once

#include <gio/gio.h>
#include <glib-object.h>

#include <cstddef>
#include <cstdint>
#include <functional>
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

// Appends `count` items, the i-th made by `make(i)` (transfer full), at the end of the store in one
// splice, so that a filter and a list over it update once for a whole burst.
void appendItems(GListStore* store, std::size_t count,
                 const std::function<GObject*(std::size_t)>& make);

}  // namespace qv
