#include <adwaita.h>
#include <glib.h>
#include <gtest/gtest.h>
#include <gtkmm/init.h>

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    // Even when run outside scripts/run-tests, no test looks for a runtime at the usual ports.
    g_setenv("QV_ONDEVICE_CANDIDATES", "", FALSE);
    // Listing tests must work without a display.
    if (!::testing::GTEST_FLAG(list_tests)) {
        Gtk::init_gtkmm_internals();
        gtk_init();
        adw_init();
    }
    return RUN_ALL_TESTS();
}
