#pragma once

#include <gtkmm/box.h>
#include <gtkmm/button.h>
#include <gtkmm/grid.h>
#include <gtkmm/label.h>
#include <sigc++/signal.h>

#include <memory>
#include <optional>
#include <vector>

#include "Controllers/Chat/StarterTasks.h"

namespace qv {

class ChatController;
class RowLayout;

// One starter task as a card button; choosing it fills the message field, it sends nothing.
class SmartTaskCard : public Gtk::Button {
public:
    SmartTaskCard(const AgentTemplate& task, bool wide, bool recommended);
    const AgentTemplate& task() const { return task_; }
    bool recommended() const { return recommended_; }

private:
    AgentTemplate task_;
    bool recommended_;
};

// The empty chat's first row: an intro asking what to improve, and the starter tasks ranked for
// the active site.
class StarterTasksView : public Gtk::Box {
public:
    explicit StarterTasksView(std::shared_ptr<ChatController> controller);
    ~StarterTasksView() override;

    // The chat pane's width; columns and sizes follow it.
    void setPaneWidth(double width);
    sigc::signal<void(const AgentTemplate&)>& signalTaskChosen() { return taskChosen_; }

    const std::vector<SmartTaskCard*>& cards() const { return cards_; }
    int columns() const { return columns_; }
    bool wide() const { return wide_; }
    bool showsBadges() const { return badges_ != nullptr; }
    Gtk::Label& introTitle() { return introTitle_; }

private:
    void rebuild();
    std::optional<SiteWorkspace> site() const;

    std::shared_ptr<ChatController> controller_;
    sigc::connection siteChanged_;
    sigc::signal<void(const AgentTemplate&)> taskChosen_;
    double width_ = 0;
    bool wide_ = false;
    int columns_ = 1;
    bool built_ = false;

    Gtk::Box intro_{Gtk::Orientation::VERTICAL};
    std::unique_ptr<Gtk::Widget> illustration_;
    Gtk::Box introText_{Gtk::Orientation::VERTICAL, 5};
    Gtk::Label introTitle_;
    Gtk::Label introMessage_;
    std::unique_ptr<Gtk::Box> badges_;
    std::unique_ptr<RowLayout> introRow_;
    Gtk::Box section_{Gtk::Orientation::VERTICAL, 10};
    Gtk::Box sectionHeader_{Gtk::Orientation::HORIZONTAL, 6};
    // A plain grid: each card is the button a screen reader and the keys reach, with no cell
    // of a flow box around it that has no name and does nothing when activated.
    Gtk::Grid grid_;
    std::vector<SmartTaskCard*> cards_;
};

}  // namespace qv
