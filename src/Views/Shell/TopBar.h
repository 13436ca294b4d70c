#pragma once

#include <gtkmm/box.h>
#include <gtkmm/button.h>
#include <gtkmm/centerbox.h>
#include <gtkmm/label.h>
#include <gtkmm/windowcontrols.h>
#include <gtkmm/windowhandle.h>
#include <sigc++/signal.h>

#include <array>
#include <optional>
#include <vector>

#include "Controllers/Shell/AgentStatus.h"
#include "Controllers/Shell/Destination.h"
#include "Controllers/Shell/ModelSelection.h"
#include "Controllers/Shell/ProjectControlModel.h"
#include "Controllers/Shell/TopBarLayout.h"
#include "Controllers/Shell/TopBarPopoverKind.h"
#include "Views/Shared/Bins.h"
#include "Views/Shell/CommandButton.h"
#include "Views/Shell/TopBarControls.h"

namespace qv {

// The bar across the top of the shell: brand, project control, destinations (a row, or a
// selector when narrow), status, model, the agent's layout controls, the primary action and the
// overflow button, with the window controls at both ends. It draws and lays out; the state it
// shows belongs to the root view, which sets it here and listens to the bar's signals, except
// the destination and the preview switch: those buttons name the window's stateful commands and
// show their state. Empty parts of the bar drag the window.
class TopBar : public Gtk::WindowHandle {
public:
    TopBar();
    ~TopBar() override;

    // Re-applied only when it differs from the current layout.
    void setLayout(const TopBarLayout& layout);
    const TopBarLayout& layout() const { return layout_; }

    void setOpenPopover(std::optional<TopBarPopoverKind> open);
    void setStatus(AgentStatusPresentation status, bool running);
    void setProject(const ProjectControlModel& project);
    void setModel(const ModelSelection& selection);

    sigc::signal<void(TopBarPopoverKind)>& signalToggle() { return toggle_; }
    sigc::signal<void()>& signalPrimary() { return primary_; }

    // The control that opens a popover (focus returns to it when the popover closes).
    Gtk::Widget& trigger(TopBarPopoverKind kind);

    CommandButton& destinationButton(Destination destination);
    Gtk::Button& destinationSelector() { return selector_; }
    ProjectControl& projectControl() { return project_; }
    ModelControl& modelControl() { return model_; }
    StatusControl& statusControl() { return status_; }
    Gtk::Button& primaryButton() { return primaryButton_; }
    Gtk::Button& overflowButton() { return *overflow_; }
    CommandButton& conversationOnlyButton() { return *conversationOnly_; }
    CommandButton& conversationAndPreviewButton() { return *conversationAndPreview_; }
    CommandButton& previewToggle() { return *previewToggle_; }
    Gtk::Widget& viewControlsGroup() { return viewGroup_; }
    Gtk::Widget& wordmark() { return wordmark_; }

    // The width the density stands for, for the controls' width tables.
    static double representativeWidth(TopBarMetrics::Density density);

private:
    void buildLeft();
    void buildCentre();
    void buildRight();
    void applyLayout();
    void showDestination(Destination destination);
    void updateSelector();
    void updatePrimary();
    void updateViewControls();

    TopBarLayout layout_;
    Destination destination_ = Destination::CommandCenter;
    std::optional<TopBarPopoverKind> open_;
    AgentStatusPresentation statusValue_ = AgentStatusPresentation::Ready;
    bool running_ = false;
    bool built_ = false;
    std::optional<ProjectControlModel> projectModel_;
    std::optional<ModelSelection> modelSelection_;

    Gtk::CenterBox bar_;
    // Children are declared before the bins that hold them, so that they outlive them.
    Gtk::Box left_{Gtk::Orientation::HORIZONTAL, 10};
    ClipBin leftClip_;
    Gtk::WindowControls startControls_{Gtk::PackType::START};
    Gtk::Box brand_{Gtk::Orientation::HORIZONTAL, 8};
    Gtk::Label wordmark_;
    ProjectControl project_;

    Gtk::Box centre_{Gtk::Orientation::HORIZONTAL, 0};
    Gtk::Box row_{Gtk::Orientation::HORIZONTAL, 2};
    std::array<CommandButton, 5> items_;
    std::array<Gtk::Label*, 5> itemLabels_{};
    Gtk::Button selector_;

    Gtk::Box right_{Gtk::Orientation::HORIZONTAL, 8};
    StatusControl status_;
    ModelControl model_;
    Gtk::Widget* viewDivider_ = nullptr;
    Gtk::Box viewGroup_{Gtk::Orientation::HORIZONTAL, 2};
    CommandButton* conversationOnly_ = nullptr;
    CommandButton* conversationAndPreview_ = nullptr;
    CommandButton* previewToggle_ = nullptr;
    Gtk::Button primaryButton_;
    Gtk::Box primaryContent_{Gtk::Orientation::HORIZONTAL, 6};
    Gtk::Label primaryLabel_;
    Gtk::Button* overflow_ = nullptr;
    Gtk::WindowControls endControls_{Gtk::PackType::END};

    std::vector<sigc::connection> commandStates_;
    sigc::signal<void(TopBarPopoverKind)> toggle_;
    sigc::signal<void()> primary_;
};

}  // namespace qv
