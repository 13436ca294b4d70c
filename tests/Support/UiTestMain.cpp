#include <adwaita.h>
#include <glib.h>
#include <glibmm/main.h>
#include <gtest/gtest.h>
#include <gtkmm/init.h>

#include "DesignSystem/Components/LinkOpener.h"

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    // Even when run outside scripts/run-tests, no test looks for a runtime at the usual ports.
    g_setenv("QV_ONDEVICE_CANDIDATES", "", FALSE);
    // No test starts a browser: every address is refused, later, as when none is installed.
    // Tests that look at what was opened put their own launcher in place.
    qv::link_opener::setLauncher([](GtkWindow*, const std::string&,
                                    std::function<void(const GError*)> done) {
        Glib::signal_idle().connect_once([done = std::move(done)] {
            GError* error =
                g_error_new_literal(G_IO_ERROR, G_IO_ERROR_NOT_SUPPORTED, "tests start no browser");
            done(error);
            g_error_free(error);
        });
    });
    // Listing tests must work without a display.
    if (!::testing::GTEST_FLAG(list_tests)) {
        Gtk::init_gtkmm_internals();
        gtk_init();
        adw_init();
    }
    return RUN_ALL_TESTS();
}
