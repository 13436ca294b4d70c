#pragma once

#include <gtkmm/widget.h>
#include <sigc++/connection.h>

#include <memory>

#include "Controllers/Chat/AgentScreenController.h"
#include "Controllers/Chat/SplitLayout.h"
#include "Views/Preview/PreviewPages.h"

namespace qv {

class ChatView;
class PaneSplitter;

// The agent destination: the live preview alone, the chat beside the preview with a splitter
// between them, or the chat alone, chosen from the width it is given and the preview switch.
// Remembers the chat width the user chose.
class AgentScreenView : public Gtk::Widget {
public:
    static constexpr const char* kPreviewVisibleKey = AgentScreenController::kPreviewVisibleKey;
    static constexpr const char* kAgentWidthKey = AgentScreenController::kAgentWidthKey;

    // `pages` makes the web view of each preview pane.
    AgentScreenView(std::shared_ptr<AgentScreenController> controller, PreviewPages pages);
    ~AgentScreenView() override;

    bool showsPreview() const { return showsPreview_; }
    double storedWidth() const { return storedWidth_; }
    const SplitLayout& layout() const { return layout_; }
    ChatView& chat() { return *chat_; }
    PaneSplitter& splitter() { return *splitter_; }
    // Present only while the preview is switched on.
    Gtk::Widget* preview() { return preview_; }

protected:
    Gtk::SizeRequestMode get_request_mode_vfunc() const override;
    void measure_vfunc(Gtk::Orientation orientation, int forSize, int& minimum, int& natural,
                       int& minimumBaseline, int& naturalBaseline) const override;
    void size_allocate_vfunc(int width, int height, int baseline) override;

private:
    void readPreferences();
    void syncPreview();
    void onResize(double width);
    void onResizeEnded();
    void onStep(int direction);
    void release();

    std::shared_ptr<AgentScreenController> controller_;
    PreviewPages pages_;
    std::unique_ptr<ChatView> chat_;
    std::unique_ptr<PaneSplitter> splitter_;
    Gtk::Widget* preview_ = nullptr;
    bool showsPreview_ = true;
    double storedWidth_ = 0;
    SplitLayout layout_;
    int available_ = 0;
    sigc::connection storedLayout_;
    sigc::connection previewRequested_;
    sigc::connection paneWidthIdle_;
    sigc::connection visibilityIdle_;
    sigc::connection destroyed_;
};

}  // namespace qv
