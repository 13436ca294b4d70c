#include <giomm/init.h>
#include <glib.h>
#include <glibmm/init.h>
#include <gtest/gtest.h>

int main(int argc, char** argv) {
    Glib::init();
    // Even when run outside scripts/run-tests, no test looks for a runtime at the usual ports.
    g_setenv("QV_ONDEVICE_CANDIDATES", "", FALSE);
    Gio::init();
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
