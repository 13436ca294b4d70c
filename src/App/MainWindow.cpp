#include "App/MainWindow.h"

namespace qv {

MainWindow::MainWindow() {
    set_title("Quorvane");
    set_size_request(kMinWidth, kMinHeight);
    set_default_size(1180, 780);

    // The title bar stays, for its window controls, but shows no title and blends into the content.
    titleBar_.set_title_widget(emptyTitle_);
    titleBar_.add_css_class("flat");
    set_titlebar(titleBar_);

    placeholder_.set_text("Quorvane");
    placeholder_.add_css_class("title-1");
    placeholder_.set_vexpand(true);
    content_.append(placeholder_);
    set_child(content_);
}

}  // namespace qv
