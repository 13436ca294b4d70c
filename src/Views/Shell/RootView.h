#pragma once

#include <gtkmm/box.h>
#include <gtkmm/eventcontrollerkey.h>
#include <gtkmm/overlay.h>
#include <gtkmm/popovermenu.h>
#include <gtkmm/window.h>

#include <array>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Controllers/Shell/RootController.h"
#include "Controllers/Shell/TopBarPopoverKind.h"
#include "Platform/Core/GObjectPtr.h"
#include "Platform/Core/TimeoutSource.h"
#include "Views/Shared/Bins.h"
#include "Views/Shared/WindowSlot.h"
#include "Views/Shell/ShellScreens.h"
#include "Views/Shell/TopBar.h"

typedef struct _AdwMessageDialog AdwMessageDialog;
typedef struct _AdwToast AdwToast;
typedef struct _AdwToastOverlay AdwToastOverlay;

namespace qv {

namespace alert {
struct Question;
}
class CommandPaletteWindow;
struct OverflowState;
class PopoverLayer;

// The main window's content: the onboarding pages until onboarding is complete, then the shell
// (top bar above the shown destination's screen, the popover layer over both). It owns what is
// window-wide rather than screen-specific: the sheets (debug brief, command palette, saved
// conversations) and the update alerts. Only the shown destination's screen exists; switching
// builds the next one afresh.
class RootView : public Gtk::Box {
public:
    enum class SheetKind { DebugBrief, Conversations, Palette };

    static constexpr const char* kPreviewKey = RootController::kPreviewKey;
    static constexpr std::chrono::milliseconds kPaletteHandOff{60};

    RootView(std::shared_ptr<RootController> controller, ShellScreens screens);
    ~RootView() override;

    RootController& controller() { return *controller_; }

    bool showsOnboarding() const { return controller_->showsOnboarding(); }
    // The onboarding page or the shown destination's screen.
    Gtk::Widget* screen() const { return screen_; }
    // Null while onboarding shows.
    TopBar* topBar() const { return topBar_; }
    PopoverLayer* popoverLayer() const { return layer_; }
    // Opens the sheet, or brings the open one forward, whether onboarding or the shell shows.
    void present(SheetKind kind);
    // The open sheet of that kind, or null.
    Gtk::Window* sheet(SheetKind kind) const;
    CommandPaletteWindow* palette() const;
    // The open update alert of that kind, or null.
    AdwMessageDialog* alert(UpdateOffers::Alert kind) const;
    // For tests: the install's progress bar while the alert shows it.
    GtkProgressBar* installProgressBar() const { return installProgress_; }

    std::optional<TopBarPopoverKind> openPopover() const { return openPopover_; }
    void togglePopover(TopBarPopoverKind kind);
    void closePopover();

    bool showsPreview() const;
    void setShowsPreview(bool value);

    // New Chat as Ctrl+N gives it: asks first when changes are staged.
    void newChat();
    // New Chat as the palette gives it: starts one and shows the Agent screen.
    void newChatInAgent();
    // The screen already shown stays as it is: building it again would lose its state.
    void goTo(Destination destination);
    // The palette runs these two as it closes; the sheet they open then waits until it has begun
    // to.
    void showDebugBrief();
    void addSite();
    // The open "Discard N staged changes?" question, or null.
    AdwMessageDialog* discardQuestion() const;

    // The application's menu (the menu bar's, which GNOME shows nowhere else) as one list in a
    // popover at the window's top-left corner.
    void openMainMenu();
    Gtk::PopoverMenu* mainMenu() const { return mainMenu_.get(); }

    // The text of the toast on show, or empty.
    std::string toastText() const;

private:
    void showGate();
    void buildShell();
    void showDestination();
    void onShellResized(int width, int height);
    void connectStores();
    void syncTopBar();
    Gtk::Widget* buildPopover(TopBarPopoverKind kind);
    OverflowState overflowState() const;
    void refreshOverflow();
    void primaryAction();
    void presentPalette();
    void presentAlert(UpdateOffers::Alert kind);
    WindowSlot& alertSlot(UpdateOffers::Alert kind);
    std::optional<alert::Question> updateQuestion(UpdateOffers::Alert kind);
    void installUpdate();
    void downloadUpdate();
    void refreshAlerts();
    void askToDiscardStaged(const RootController::DiscardQuestion& question);
    void markFirstFrame();
    void showToast(const std::string& text, bool lasting);
    void dropToast();
    void showStoreErrors();

    std::shared_ptr<RootController> controller_;
    ShellScreens screens_;
    Gtk::Widget* screen_ = nullptr;

    // Managed: removing the shell from the view destroys all of it.
    Gtk::Overlay* shell_ = nullptr;
    SizeWatchBin* shellWatch_ = nullptr;
    TopBar* topBar_ = nullptr;
    SingleChildBin* canvas_ = nullptr;
    PopoverLayer* layer_ = nullptr;
    std::optional<TopBarPopoverKind> openPopover_;

    WindowSlot debugSheet_;
    WindowSlot conversationsSheet_;
    WindowSlot palette_;
    // Update available, up to date, update error.
    std::array<WindowSlot, 3> updateAlerts_;
    WindowSlot discardQuestion_;
    // "Install & Relaunch" was chosen: the available alert shows the install's progress.
    bool installShown_ = false;
    // The install's progress inside the "Update available" alert; owned by the alert.
    GtkProgressBar* installProgress_ = nullptr;
    TimeoutSource paletteHandOff_;
    Glib::RefPtr<Gtk::EventControllerKey> escapeKeys_;
    Gtk::Window* escapeWindow_ = nullptr;
    std::vector<sigc::connection> connections_;

    std::unique_ptr<Gtk::PopoverMenu> mainMenu_;

    // Over onboarding and the shell alike; made anew with them.
    AdwToastOverlay* toasts_ = nullptr;
    gobj::Ptr<AdwToast> toast_;
    std::string toastText_;
};

}  // namespace qv
