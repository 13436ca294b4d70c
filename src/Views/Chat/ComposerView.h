#pragma once

#include <gtkmm/box.h>
#include <gtkmm/button.h>
#include <gtkmm/image.h>
#include <gtkmm/label.h>
#include <gtkmm/overlay.h>
#include <gtkmm/scrolledwindow.h>
#include <gtkmm/textview.h>

#include <memory>
#include <vector>

#include "Controllers/Chat/ChatController.h"
#include "Views/Shared/WindowSlot.h"

namespace qv {

class ActivityBorder;
class RowLayout;

// The bottom band of the chat: the attached files, the attachment error, and the message
// capsule with its paperclip, field and Send or Stop button.
class ComposerView : public Gtk::Box {
public:
    static constexpr const char* kPlaceholder = "Describe a change, issue, or goal\u2026";
    static constexpr const char* kStopTooltip = "Stop agent (Ctrl+.)";

    explicit ComposerView(std::shared_ptr<ChatController> controller);
    ~ComposerView() override;

    // Shows the raised look and puts the cursor in the field.
    void focusField();
    // The raised look needs both this flag and keyboard focus in the field.
    void setFocusChrome(bool chrome);
    bool focusChrome() const { return focusChrome_; }
    bool focusLook() const;
    bool fieldHasFocus() const;
    // Return in the field: sends unless an input method is composing.
    bool handleReturn(Gdk::ModifierType state);

    Gtk::TextView& field() { return field_; }
    Gtk::Button& actionButton() { return action_; }
    Gtk::Button& attachButton() { return attach_; }
    Gtk::Widget& attachmentStrip() { return strip_; }
    const std::vector<Gtk::Button*>& chipRemoveButtons() const { return chipRemoves_; }
    Gtk::Widget& attachmentErrorLine();
    Glib::ustring attachmentErrorText() const { return errorText_.get_text(); }
    bool showsStop() const { return showsStop_; }
    ActivityBorder& activityBorder() { return *border_; }

private:
    void renderDraft();
    void renderAttachments();
    void renderAttachmentError();
    void renderActions();
    void renderFocusLook();
    void onActionClicked();
    void openFilePicker();
    void onBufferChanged();

    std::shared_ptr<ChatController> controller_;
    sigc::connection controllerChanged_;
    sigc::connection focusRequest_;
    sigc::connection reduceMotion_;

    Gtk::ScrolledWindow strip_;
    Gtk::Box chips_{Gtk::Orientation::HORIZONTAL, 8};
    std::vector<Gtk::Button*> chipRemoves_;
    Gtk::Label errorText_;
    std::unique_ptr<RowLayout> errorLine_;

    Gtk::Box inputRow_{Gtk::Orientation::HORIZONTAL, 12};
    Gtk::Box capsule_{Gtk::Orientation::HORIZONTAL, 8};
    std::unique_ptr<ActivityBorder> border_;
    Gtk::Button attach_;
    Gtk::Overlay fieldOverlay_;
    Gtk::ScrolledWindow fieldScroller_;
    Gtk::TextView field_;
    Gtk::Label placeholder_;
    Gtk::Button action_;
    Gtk::Image* actionIcon_ = nullptr;

    WindowSlot picker_;
    bool syncing_ = false;
    bool preediting_ = false;
    bool focusChrome_ = false;
    bool showsStop_ = false;
    gulong preeditHandler_ = 0;
};

}  // namespace qv
