/*
 * Builds the message composer: a strip of attached files, an attachment error line, and a row with
 * the text field in its capsule and one button that sends or stops. The controller holds the
 * draft, the attachments and the busy state. Typing goes to it through onBufferChanged, and its
 * change signal comes back to the render functions; syncing_ breaks the loop between the two. The
 * focus look needs two things at once, real keyboard focus and focusChrome_, so code that moves
 * focus on purpose sets the flag first.
 */
#include "Views/Chat/ComposerView.h"

#include <gtk/gtk.h>
#include <gtkmm/eventcontrollerfocus.h>
#include <gtkmm/eventcontrollerkey.h>
#include <gtkmm/filechoosernative.h>
#include <gtkmm/filefilter.h>
#include <gtkmm/gestureclick.h>
#include <gtkmm/window.h>
#include <sigc++/adaptors/track_obj.h>

#include "Controllers/Chat/ChatChanges.h"
#include "DesignSystem/Components/Accessible.h"
#include "DesignSystem/Components/ActivityBorder.h"
#include "DesignSystem/Components/CommandCard.h"
#include "DesignSystem/Components/Decorative.h"
#include "DesignSystem/Components/Labels.h"
#include "DesignSystem/Components/ReduceMotion.h"
#include "DesignSystem/Components/SymbolDrawing.h"
#include "DesignSystem/Components/SymbolIcon.h"
#include "Platform/Core/GObjectPtr.h"
#include "Platform/Core/Text.h"
#include "Views/Chat/RowLayout.h"

namespace qv {

namespace {

constexpr int kFieldLines = 6;
// Used above and below the text, and again as the placeholder's top margin so that it lines up
// with the first line; the height sums therefore count it twice.
constexpr int kFieldPadding = 3;

// GTK ignores adding a class twice or removing a missing one, so the render functions may repeat
// calls freely.
void setClass(Gtk::Widget& widget, const char* cssClass, bool on) {
    if (on) {
        widget.add_css_class(cssClass);
    } else {
        widget.remove_css_class(cssClass);
    }
}

}  // namespace

ComposerView::ComposerView(std::shared_ptr<ChatController> controller)
    : Gtk::Box(Gtk::Orientation::VERTICAL, 8), controller_(std::move(controller)) {
    add_css_class("qv-composer");
    a11y::layoutOnly(fieldOverlay_);

    // Attached files: a strip that scrolls sideways without showing a bar.
    strip_.set_policy(Gtk::PolicyType::EXTERNAL, Gtk::PolicyType::NEVER);
    strip_.set_child(chips_);
    strip_.set_propagate_natural_height(true);
    chips_.set_valign(Gtk::Align::CENTER);
    append(strip_);

    auto* warning = SymbolIcon::image("exclamationmark.triangle.fill", 12);
    errorText_.set_xalign(0);
    errorText_.set_wrap(true);
    errorText_.set_wrap_mode(Pango::WrapMode::WORD_CHAR);
    errorText_.set_use_markup(false);
    RowLayout::Options errorOptions;
    errorOptions.spacing = 6;
    errorOptions.centreSides = true;
    errorLine_ = std::make_unique<RowLayout>(warning, errorText_, nullptr, errorOptions);
    errorLine_->add_css_class("qv-attachment-error");
    append(*errorLine_);

    // The paperclip.
    attach_.set_child(*SymbolIcon::image("paperclip", 14));
    attach_.add_css_class("qv-attach-button");
    attach_.set_tooltip_text("Attach images or text files");
    attach_.set_valign(Gtk::Align::END);
    a11y::setLabel(attach_, "Attach files");
    attach_.signal_clicked().connect(sigc::mem_fun(*this, &ComposerView::openFilePicker));

    // The field with its placeholder.
    field_.set_wrap_mode(Gtk::WrapMode::WORD_CHAR);
    field_.set_accepts_tab(false);
    field_.set_top_margin(kFieldPadding);
    field_.set_bottom_margin(kFieldPadding);
    field_.add_css_class("qv-composer-field");
    a11y::setLabel(field_, kPlaceholder);
    placeholder_.set_text(kPlaceholder);
    placeholder_.set_xalign(0);
    placeholder_.set_halign(Gtk::Align::START);
    placeholder_.set_valign(Gtk::Align::START);
    placeholder_.set_margin_top(kFieldPadding);
    placeholder_.set_can_target(false);
    placeholder_.add_css_class("qv-composer-placeholder");
    a11y::decorative(placeholder_);
    fieldScroller_.set_child(field_);
    // A scroll bar would hold the field at its own minimum height, taller than one line.
    fieldScroller_.set_policy(Gtk::PolicyType::NEVER, Gtk::PolicyType::EXTERNAL);
    fieldScroller_.set_propagate_natural_height(true);
    fieldScroller_.set_hexpand(true);
    fieldOverlay_.set_child(fieldScroller_);
    fieldOverlay_.add_overlay(placeholder_);
    fieldOverlay_.set_hexpand(true);
    // The field sits at the bottom of the capsule; the placeholder on its first line.
    fieldOverlay_.set_valign(Gtk::Align::END);
    // Waits for realize because the font comes from the styles in force once the field is in a
    // window.
    field_.signal_realize().connect(sigc::track_obj(
        [this] {
            // One to six lines of the field's own font; more scroll.
            Glib::RefPtr<Pango::Layout> layout = field_.create_pango_layout("X");
            int width = 0, line = 0;
            layout->get_pixel_size(width, line);
            // With a 17 pixel line the limits are 17 + 2 * 3 = 23 and 6 * 17 + 2 * 3 = 108 pixels.
            fieldScroller_.set_min_content_height(line + 2 * kFieldPadding);
            fieldScroller_.set_max_content_height(kFieldLines * line + 2 * kFieldPadding);
        },
        *this));
    capsule_.add_css_class("qv-composer-capsule");
    capsule_.append(attach_);
    capsule_.append(fieldOverlay_);
    capsule_.set_hexpand(true);
    border_ = std::make_unique<ActivityBorder>(capsule_, 15);
    border_->set_hexpand(true);
    auto tap = Gtk::GestureClick::create();
    tap->signal_pressed().connect(sigc::track_obj(
        [this](int, double, double) {
            // The flag goes first: the enter handler only redraws the look, so it has to find the
            // flag already set.
            setFocusChrome(true);
            field_.grab_focus();
        },
        *this));
    capsule_.add_controller(tap);

    actionIcon_ = SymbolIcon::image("arrow.up", 14);
    action_.set_child(*actionIcon_);
    action_.add_css_class("qv-composer-action");
    action_.set_valign(Gtk::Align::END);
    action_.signal_clicked().connect(sigc::mem_fun(*this, &ComposerView::onActionClicked));

    // Under reduced motion a press does not shrink the button.
    setClass(action_, "qv-reduce-motion", ReduceMotion::isOn());
    reduceMotion_ = ReduceMotion::onChanged(
        [this] { setClass(action_, "qv-reduce-motion", ReduceMotion::isOn()); });

    inputRow_.set_valign(Gtk::Align::END);
    inputRow_.append(*border_);
    inputRow_.append(action_);
    append(inputRow_);

    // Return without modifiers sends; it is taken before the field would insert a line break.
    auto keys = Gtk::EventControllerKey::create();
    keys->set_propagation_phase(Gtk::PropagationPhase::CAPTURE);
    keys->signal_key_pressed().connect(sigc::track_obj(
                                           [this](guint keyval, guint, Gdk::ModifierType state) {
                                               // True swallows the key and false lets it go on to
                                               // the field. Three Return keys count, the keypad's
                                               // among them.
                                               if (keyval != GDK_KEY_Return &&
                                                   keyval != GDK_KEY_KP_Enter &&
                                                   keyval != GDK_KEY_ISO_Enter) {
                                                   return false;
                                               }
                                               return handleReturn(state);
                                           },
                                           *this),
                                       false);
    field_.add_controller(keys);
    // Records whether an input method has unfinished text in the field, for handleReturn to read.
    // sigc tracking does not cover a handler connected through the C API, so its id is kept and
    // the destructor disconnects it.
    preeditHandler_ = g_signal_connect(
        field_.gobj(), "preedit-changed",
        G_CALLBACK(+[](GtkTextView*, const char* preedit, gpointer self) {
            static_cast<ComposerView*>(self)->preediting_ = preedit != nullptr && *preedit != 0;
        }),
        this);

    auto focus = Gtk::EventControllerFocus::create();
    focus->signal_leave().connect(sigc::track_obj([this] { setFocusChrome(false); }, *this));
    // Entering only redraws: focus that arrives by itself, as when the window maps, shows no look
    // unless the flag is already on.
    focus->signal_enter().connect(sigc::track_obj([this] { renderFocusLook(); }, *this));
    field_.add_controller(focus);

    field_.get_buffer()->signal_changed().connect(
        sigc::mem_fun(*this, &ComposerView::onBufferChanged));
    controllerChanged_ = controller_->signalChanged().connect(ChatChanges{
        .draft = [this] { renderDraft(); },
        .attachments = [this] { renderAttachments(); },
        .attachmentError = [this] { renderAttachmentError(); },
        .sendability = [this] { renderActions(); },
    });
    focusRequest_ =
        controller_->signalFocusComposer().connect(sigc::mem_fun(*this, &ComposerView::focusField));

    renderDraft();
    renderAttachments();
    renderAttachmentError();
    renderActions();
}

ComposerView::~ComposerView() {
    // The controller and the reduced-motion setting can outlive this view, and their handlers hold
    // a bare pointer to it.
    controllerChanged_.disconnect();
    focusRequest_.disconnect();
    reduceMotion_.disconnect();
    if (preeditHandler_ != 0) g_signal_handler_disconnect(field_.gobj(), preeditHandler_);
    if (border_->get_parent()) inputRow_.remove(*border_);
    if (errorLine_->get_parent()) remove(*errorLine_);
    border_.reset();
}

Gtk::Widget& ComposerView::attachmentErrorLine() { return *errorLine_; }

bool ComposerView::handleReturn(Gdk::ModifierType state) {
    const Gdk::ModifierType modifiers =
        Gdk::ModifierType::SHIFT_MASK | Gdk::ModifierType::CONTROL_MASK |
        Gdk::ModifierType::ALT_MASK | Gdk::ModifierType::SUPER_MASK | Gdk::ModifierType::META_MASK;
    // Shift+Return gives false, so the field inserts its line break. Caps Lock and Num Lock are
    // not in the mask and do not stop a send. During composition Return belongs to the input
    // method, which may use it to accept the text.
    if ((state & modifiers) != Gdk::ModifierType{} || preediting_) {
        return false;
    }
    // Taken even when nothing can be sent: a plain Return never inserts a line break.
    controller_->sendIfPossible();
    return true;
}

void ComposerView::onBufferChanged() {
    placeholder_.set_visible(field_.get_buffer()->get_char_count() == 0);
    if (syncing_) return;
    controller_->setDraft(field_.get_buffer()->get_text(false).raw());
}

void ComposerView::renderDraft() {
    const std::string& draft = controller_->draft().text();
    Glib::RefPtr<Gtk::TextBuffer> buffer = field_.get_buffer();
    // When the change came from typing, the texts already match and the buffer is left alone;
    // setting it again would lose the cursor position.
    if (buffer->get_text(false).raw() != draft) {
        // set_text clears the buffer before it inserts, and each step can report a change. Without
        // the flag the first would store an empty draft, in the very string being rendered. It
        // also keeps a repaired copy of an invalid draft from being written back.
        syncing_ = true;
        buffer->set_text(text::isValidUtf8(draft) ? draft : text::makeValidUtf8(draft));
        syncing_ = false;
    }
    placeholder_.set_visible(buffer->get_char_count() == 0);
    // Allows the focus look for a filled draft but does not take the focus: the look appears only
    // if the field has it.
    if (!draft.empty()) setFocusChrome(true);
}

void ComposerView::renderAttachments() {
    while (Gtk::Widget* child = chips_.get_first_child()) chips_.remove(*child);
    // These pointers refer to buttons that went with the chips removed above, so the list is
    // emptied before it is filled again in attachment order.
    chipRemoves_.clear();
    for (const Attachment& attachment : controller_->tray().attachments()) {
        auto* chip = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::HORIZONTAL, 6);
        chip->add_css_class("qv-attachment-chip");
        auto* icon =
            SymbolIcon::image(attachment.mimeType.starts_with("image/") ? "photo" : "doc.text", 14);
        icon->add_css_class("qv-text-secondary");
        chip->append(*icon);
        auto* texts = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::VERTICAL, 1);
        // A file name may hold any bytes, while GTK text must be valid UTF-8. The repaired name
        // also serves the remove button's label.
        const std::string name = text::makeValidUtf8(attachment.filename);
        texts->append(label(name, {.classes = {"qv-text-primary"},
                                   .xalign = 0,
                                   .ellipsize = Pango::EllipsizeMode::MIDDLE,
                                   .singleLine = true,
                                   .maxWidthChars = 22}));
        texts->append(label(attachment.byteLabel(),
                            {.classes = {"qv-caption2", "qv-text-tertiary"}, .xalign = 0}));
        chip->append(*texts);
        auto* remove = Gtk::make_managed<Gtk::Button>();
        remove->set_child(*SymbolIcon::image("xmark", 11));
        remove->add_css_class("flat");
        remove->add_css_class("qv-chip-remove");
        remove->set_valign(Gtk::Align::CENTER);
        a11y::setLabel(*remove, "Remove " + name);
        // Copied by value, since the attachment belongs to the tray's list, which can change
        // before the click.
        const Uuid id = attachment.id;
        remove->signal_clicked().connect(
            sigc::track_obj([this, id] { controller_->removeAttachment(id); }, *this));
        chip->append(*remove);
        chips_.append(*chip);
        chipRemoves_.push_back(remove);
    }
    // Hidden when empty, or the box would still leave its spacing of 8 above the next row.
    strip_.set_visible(!controller_->tray().attachments().empty());
}

void ComposerView::renderAttachmentError() {
    const std::optional<std::string>& error = controller_->tray().error();
    errorText_.set_text(error ? text::makeValidUtf8(*error) : std::string());
    errorLine_->set_visible(error.has_value());
}

void ComposerView::renderActions() {
    const bool busy = controller_->busy();
    showsStop_ = busy;
    const bool canSend = controller_->canSend();
    symbol::show(*actionIcon_, SymbolIcon::iconName(busy ? "stop.fill" : "arrow.up"));
    // Exactly one of the three classes is on. Busy wins: a run in progress with text ready to send
    // gives qv-stop, not qv-send. Otherwise canSend picks between qv-send and qv-idle.
    setClass(action_, "qv-stop", busy);
    setClass(action_, "qv-send", !busy && canSend);
    setClass(action_, "qv-idle", !busy && !canSend);
    // Stays clickable during a run even with nothing to send, since it is then the way to stop.
    action_.set_sensitive(busy || canSend);
    a11y::setTooltip(action_, busy ? kStopTooltip : "Send message");
    a11y::setLabel(action_, busy ? "Stop agent" : "Send message");
    attach_.set_sensitive(controller_->canAttach());
    border_->setActive(busy);
}

void ComposerView::onActionClicked() {
    // Asks the controller again, so the click acts on the state at that moment rather than on the
    // icon last drawn. Return has no such branch: during a run handleReturn still calls
    // sendIfPossible and does not stop it.
    if (controller_->busy()) {
        controller_->stop();
    } else {
        controller_->sendIfPossible();
    }
}

bool ComposerView::fieldHasFocus() const { return field_.has_focus(); }

bool ComposerView::focusLook() const { return focusChrome_ && fieldHasFocus(); }

void ComposerView::setFocusChrome(bool chrome) {
    focusChrome_ = chrome;
    renderFocusLook();
}

void ComposerView::focusField() {
    setFocusChrome(true);
    field_.grab_focus();
    renderFocusLook();
}

void ComposerView::renderFocusLook() {
    const bool look = focusLook();
    border_->setFocused(look);
    cardElevation(capsule_, look);
}

void ComposerView::openFilePicker() {
    if (!controller_->canAttach()) return;
    auto picker = Gtk::FileChooserNative::create("Attach files", Gtk::FileChooser::Action::OPEN,
                                                 "_Attach", "_Cancel");
    picker->set_select_multiple(true);
    auto filter = Gtk::FileFilter::create();
    filter->set_name("Images and text files");
    // A file is offered if any one rule matches. The patterns below let source files such as
    // page.tsx through whatever type the system reports for them.
    for (const char* mime : {"image/*", "text/plain", "text/*", "application/json",
                             "application/xml", "text/csv", "application/javascript"}) {
        filter->add_mime_type(mime);
    }
    for (const char* pattern :
         {"*.tsx", "*.jsx", "*.ts", "*.swift", "*.vue", "*.svelte", "*.astro", "*.scss", "*.mdx"}) {
        filter->add_pattern(pattern);
    }
    picker->add_filter(filter);
    // The handler captures no pointer to the view and only a weak one to the controller, so an
    // open dialog neither keeps the chat alive nor depends on it.
    std::weak_ptr<ChatController> weak = controller_;
    // The slot holds the picker while this runs.
    GtkFileChooser* chooser = GTK_FILE_CHOOSER(picker->gobj());
    picker_.ask(*this, picker, [weak, chooser](int response) {
        std::shared_ptr<ChatController> controller = weak.lock();
        if (!controller || response != GTK_RESPONSE_ACCEPT) return;
        std::vector<std::string> paths;
        // The C list: giomm may not have its wrappers for local files registered.
        auto files = gobj::adopt(gtk_file_chooser_get_files(chooser));
        for (guint i = 0; files && i < g_list_model_get_n_items(files.get()); ++i) {
            auto file = gobj::adopt(static_cast<GFile*>(g_list_model_get_item(files.get(), i)));
            // A file without a local path gives null and is left out, so choosing three files of
            // which one has no such path imports two.
            if (gobj::CharPtr path{g_file_get_path(file.get())}) paths.emplace_back(path.get());
        }
        controller->importAttachments(std::move(paths));
    });
}

}  // namespace qv
