#pragma once

typedef struct _AdwMessageDialog AdwMessageDialog;
typedef struct _GtkWindow GtkWindow;

namespace qv::alert {

// Every libadwaita alert of the program is made and given its answers here, so that what a screen
// reader hears of one is settled in one place.

// An alert over `parent` with a heading and a body, both plain text; a null body leaves it out.
AdwMessageDialog* create(GtkWindow* parent, const char* heading, const char* body);

// Adds an answer with its button.
void addResponse(AdwMessageDialog* alert, const char* id, const char* label);

}  // namespace qv::alert
