#pragma once

#include <gtkmm/box.h>
#include <gtkmm/button.h>
#include <gtkmm/label.h>

#include <optional>

#include "Controllers/Shell/AgentStatus.h"
#include "Controllers/Shell/ModelSelection.h"
#include "Controllers/Shell/ProjectControlModel.h"
#include "DesignSystem/Components/Animation.h"
#include "Views/Shared/Bins.h"

namespace qv {

class TransformBin;

// The site switcher: the active site's mark, a readiness dot, its name and a chevron.
class ProjectControl : public Gtk::Button {
public:
    ProjectControl();
    void update(const ProjectControlModel& model, double barWidth, bool open);
    std::string nameText() const { return name_.get_text(); }

private:
    Gtk::Box content_{Gtk::Orientation::HORIZONTAL, 7};
    Gtk::Box markSlot_;
    Gtk::Box* dot_ = nullptr;
    Gtk::Label name_;
    // Declared after the label it holds.
    ClipBin nameClip_;
    struct Shown {
        ProjectControlModel model;
        double barWidth = 0;
        bool open = false;
        bool operator==(const Shown&) const = default;
    };
    std::optional<Shown> shown_;
};

// The provider and model in use, tinted violet.
class ModelControl : public Gtk::Button {
public:
    ModelControl();
    void update(const ModelSelection& selection, double barWidth, bool open);

private:
    Gtk::Box content_{Gtk::Orientation::HORIZONTAL, 7};
    Gtk::Box glyphSlot_;
    Gtk::Label model_;
    ClipBin modelClip_;
    std::string shownProvider_;
};

// The agent status pill: a dot that pulses while the agent thinks or works, and its title.
class StatusControl : public Gtk::Button {
public:
    StatusControl();
    ~StatusControl() override;
    void update(AgentStatusPresentation status, bool showsLabel, bool open);
    bool pulsing() const { return pulse_.isPlaying(); }

private:
    void restartIndicator();

    AgentStatusPresentation status_ = AgentStatusPresentation::Ready;
    bool updated_ = false;
    Gtk::Box content_{Gtk::Orientation::HORIZONTAL, 6};
    Gtk::Box* dot_ = nullptr;
    TransformBin* dotBin_ = nullptr;
    Gtk::Label label_;
    Animation pulse_;
    sigc::connection reduceMotion_;
};

}  // namespace qv
