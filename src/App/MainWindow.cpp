#include "App/MainWindow.h"

#include <algorithm>
#include <cmath>

#include "App/ScreenFactories.h"
#include "Platform/Core/Preferences.h"
#include "Views/Shell/RootView.h"

namespace qv {

MainWindow::MainWindow(ScreenContext context) : preferences_(context.preferences) {
    set_title("Quorvane");
    set_size_request(kMinWidth, kMinHeight);
    restoreGeometry();
    set_show_menubar(false);
    // GTK keeps the last size the window had while it was neither maximized nor full screen as
    // its default size, so that is what comes back next time.
    signal_close_request().connect(
        [this] {
            saveGeometry();
            return false;
        },
        false);
    signal_hide().connect([this] { saveGeometry(); }, false);

    titlebar_.set_visible(false);
    set_titlebar(titlebar_);

    root_ = makeRootView(std::move(context));
    set_child(*root_);
}

MainWindow::~MainWindow() = default;

void MainWindow::restoreGeometry() {
    int width = kFirstWidth;
    int height = kFirstHeight;
    bool maximized = false;
    if (preferences_) {
        // A hand-edited or stale file never shrinks the window below its minimum.
        auto stored = [](std::optional<double> value, int fallback, int minimum) {
            if (!value || !std::isfinite(*value) || *value <= 0 || *value > 100000) return fallback;
            return std::max(minimum, static_cast<int>(std::lround(*value)));
        };
        width = stored(preferences_->number(kWidthKey), kFirstWidth, kMinWidth);
        height = stored(preferences_->number(kHeightKey), kFirstHeight, kMinHeight);
        maximized = preferences_->boolean(kMaximizedKey).value_or(false);
    }
    set_default_size(width, height);
    if (maximized) maximize();
}

void MainWindow::saveGeometry() {
    if (!preferences_) return;
    int width = 0;
    int height = 0;
    get_default_size(width, height);
    if (width > 0 && height > 0) {
        if (preferences_->number(kWidthKey) != width) preferences_->setNumber(kWidthKey, width);
        if (preferences_->number(kHeightKey) != height) {
            preferences_->setNumber(kHeightKey, height);
        }
    }
    const bool maximized = is_maximized();
    if (preferences_->boolean(kMaximizedKey) != maximized) {
        preferences_->setBoolean(kMaximizedKey, maximized);
    }
}

}  // namespace qv
