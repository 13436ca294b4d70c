#pragma once

#include <gtkmm/box.h>
#include <gtkmm/button.h>
#include <gtkmm/label.h>
#include <gtkmm/revealer.h>
#include <gtkmm/separator.h>

#include <cstddef>
#include <memory>

#include "Controllers/Chat/ChatController.h"
#include "Controllers/Chat/ChatMetrics.h"
#include "Views/Shared/WindowSlot.h"

namespace qv {

class AgentExecutionRail;
class ColumnWidthBin;
class ComposerView;
class PendingChangesBar;
class RowLayout;
class TranscriptView;

// The agent conversation pane: the transcript, the staged changes, the engine's error with a
// retry, and the composer; on wide panes the execution rail beside them.
class ChatView : public Gtk::Box {
public:
    // What the error bar lays out of an error, at most: more than its two lines show.
    static constexpr std::size_t kShownErrorBytes = 512;

    explicit ChatView(std::shared_ptr<ChatController> controller);
    ~ChatView() override;

    // The pane's width; the metrics, the rail and every width rule follow it. The container
    // that allocates the pane tells it, one main-loop turn after the layout that decided it.
    void setPaneWidth(double width);
    double paneWidth() const { return paneWidth_; }
    ChatPaneMetrics metrics() const { return metrics_; }
    bool showsExecutionRail() const { return railVisible_; }

    const std::shared_ptr<ChatController>& controller() const { return controller_; }
    TranscriptView& transcript() { return *transcript_; }
    ComposerView& composer() { return *composer_; }
    Gtk::Widget& errorBar();
    Glib::ustring errorText() const { return errorText_.get_text(); }
    Gtk::Button& retryButton() { return retry_; }
    Gtk::Button& openSitesButton() { return openSites_; }
    Gtk::Button& dismissButton() { return dismiss_; }
    // The slots the staged changes fill.
    Gtk::Revealer& pendingBarSlot() { return pendingSlot_; }
    Gtk::Revealer& railSlot() { return railSlot_; }
    double composerSidePadding() const;
    PendingChangesBar* pendingBar() { return bar_.get(); }
    AgentExecutionRail* rail() { return rail_.get(); }
    // The review sheet on screen, if any.
    Gtk::Window* reviewSheet();

private:
    void renderError();
    void updateRail();
    void onMapped();
    void updatePendingBar();
    void openReview();

    std::shared_ptr<ChatController> controller_;
    sigc::connection focusIdle_;
    ChatPaneMetrics metrics_;
    double paneWidth_ = 0;
    bool railVisible_ = false;

    Gtk::Box primary_{Gtk::Orientation::VERTICAL};
    std::unique_ptr<TranscriptView> transcript_;
    Gtk::Revealer pendingSlot_;
    Gtk::Label errorText_;
    Gtk::Box errorActions_{Gtk::Orientation::HORIZONTAL, 8};
    Gtk::Button retry_;
    Gtk::Button openSites_;
    Gtk::Button dismiss_;
    std::unique_ptr<RowLayout> errorBar_;
    Gtk::Separator divider_;
    std::unique_ptr<ComposerView> composer_;
    Gtk::Box composerPad_{Gtk::Orientation::VERTICAL};
    std::unique_ptr<RowLayout> composerColumn_;
    Gtk::Revealer railSlot_;
    std::unique_ptr<PendingChangesBar> bar_;
    std::unique_ptr<AgentExecutionRail> rail_;
    std::unique_ptr<ColumnWidthBin> railColumn_;
    WindowSlot review_;
    sigc::connection controllerChanged_;
};

}  // namespace qv
