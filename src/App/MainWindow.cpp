#include "App/MainWindow.h"

#include "Views/Shell/RootView.h"

namespace qv {

MainWindow::MainWindow(ScreenContext context) {
    set_title("Quorvane");
    set_size_request(kMinWidth, kMinHeight);
    set_default_size(1180, 780);
    set_show_menubar(false);

    titlebar_.set_visible(false);
    set_titlebar(titlebar_);

    root_ = Gtk::make_managed<RootView>(std::move(context));
    set_child(*root_);
}

MainWindow::~MainWindow() = default;

}  // namespace qv
