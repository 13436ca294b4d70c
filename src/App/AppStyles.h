#pragma once

namespace qv {

// The token CSS and every area's bundled style sheet, for the default display. The application
// installs them at start-up; tests that render views do the same. Safe to repeat.
void installAppStyles();

}  // namespace qv
