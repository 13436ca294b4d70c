#pragma once

#include <gtkmm.h>

#include <string>
#include <vector>

namespace qv {

struct HelpLink {
    std::string label;
    std::string url;
};

// What a help button explains.
struct HelpTopic {
    std::string title;
    std::string message;
    std::vector<HelpLink> links;
};

// A small round "?" button that opens a popover with an explanation and further links.
class HelpButton : public Gtk::Button {
public:
    explicit HelpButton(HelpTopic topic);
    ~HelpButton() override;

    bool showing() const { return showing_; }
    Gtk::Popover& popover() { return popover_; }
    const HelpTopic& topic() const { return topic_; }

private:
    void onPressed();
    void buildPopover();
    void releasePopover();

    HelpTopic topic_;
    bool showing_ = false;
    Gtk::Popover popover_;
    sigc::connection destroyed_;
    Gtk::Box content_{Gtk::Orientation::VERTICAL, 12};
};

}  // namespace qv
