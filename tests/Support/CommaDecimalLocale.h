#pragma once

#include <glib.h>

#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "Support/TempDir.h"

namespace qv::test {

// Switches number formatting to one that writes a decimal comma, as a German desktop does. The
// locale is compiled into a temporary folder, so the test needs no locale installed.
class CommaDecimalLocale {
public:
    CommaDecimalLocale() {
        const auto source = dir_ / "comma.def";
        std::FILE* f = std::fopen(source.c_str(), "w");
        if (!f) return;
        std::fputs(
            "LC_NUMERIC\ndecimal_point \"<U002C>\"\nthousands_sep \"<U002E>\"\n"
            "grouping 3;3\nEND LC_NUMERIC\n",
            f);
        std::fclose(f);
        std::string input = source.string();
        std::string output = (dir_ / "xx_COMMA.UTF-8").string();
        gchar* argv[] = {const_cast<gchar*>("localedef"),
                         const_cast<gchar*>("-c"),
                         const_cast<gchar*>("-i"),
                         input.data(),
                         const_cast<gchar*>("-f"),
                         const_cast<gchar*>("UTF-8"),
                         output.data(),
                         nullptr};
        // localedef warns about the categories left out and may end with status 1 even so.
        if (!g_spawn_sync(nullptr, argv, nullptr,
                          GSpawnFlags(G_SPAWN_SEARCH_PATH | G_SPAWN_STDOUT_TO_DEV_NULL |
                                      G_SPAWN_STDERR_TO_DEV_NULL),
                          nullptr, nullptr, nullptr, nullptr, nullptr, nullptr)) {
            return;
        }
        const char* old = std::getenv("LOCPATH");
        if (old) oldPath_ = old;
        hadPath_ = old != nullptr;
        changed_ = true;
        setenv("LOCPATH", dir_.path().c_str(), 1);
        oldLocale_ = std::setlocale(LC_NUMERIC, nullptr);
        active_ = std::setlocale(LC_NUMERIC, "xx_COMMA.UTF-8") != nullptr;
    }
    ~CommaDecimalLocale() {
        if (!changed_) return;
        std::setlocale(LC_NUMERIC, oldLocale_.c_str());
        if (hadPath_) {
            setenv("LOCPATH", oldPath_.c_str(), 1);
        } else {
            unsetenv("LOCPATH");
        }
    }
    bool active() const { return active_; }

private:
    TempDir dir_;
    std::string oldLocale_ = "C";
    std::string oldPath_;
    bool hadPath_ = false;
    bool changed_ = false;
    bool active_ = false;
};

}  // namespace qv::test
