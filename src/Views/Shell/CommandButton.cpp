#include "Views/Shell/CommandButton.h"

namespace qv {

// The type of its own is what carries the "active" property GTK looks for.
CommandButton::CommandButton() : Glib::ObjectBase("QvCommandButton"), active_(*this, "active") {}

}  // namespace qv
