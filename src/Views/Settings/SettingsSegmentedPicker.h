#pragma once

#include <gtkmm.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace qv {

// A segmented picker: joined toggle buttons of which exactly one is on. The group is named for
// assistive tools; each segment by its title, the chosen one reported as selected.
class SettingsSegmentedPicker : public Gtk::Box {
public:
    struct Segment {
        std::string title;
        std::optional<std::string> symbol;
    };

    SettingsSegmentedPicker(const std::string& accessibleName,
                            const std::vector<Segment>& segments);

    // Shows a value from the store; no signal fires.
    void select(std::size_t index);
    std::size_t selected() const { return selected_; }
    Gtk::ToggleButton& segment(std::size_t index) { return *buttons_.at(index); }

    // The user chose a segment.
    sigc::signal<void(std::size_t)>& signalChosen() { return chosen_; }

private:
    std::vector<std::unique_ptr<Gtk::ToggleButton>> buttons_;
    std::size_t selected_ = 0;
    bool updating_ = false;
    sigc::signal<void(std::size_t)> chosen_;
};

}  // namespace qv
