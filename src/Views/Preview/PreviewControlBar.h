#pragma once

#include <gtkmm/box.h>
#include <gtkmm/button.h>
#include <gtkmm/image.h>
#include <gtkmm/label.h>
#include <gtkmm/widget.h>

#include <array>
#include <vector>

namespace qv {

class SegmentedPicker;

// The preview's command row: address pill, copy and open buttons, a flexible gap, the preset
// picker, the console badges and the five actions, 8 apart. Below its natural width the picker
// drops its titles first; when even then the pill would be squeezed below its minimum, the pill
// goes.
class PreviewControlBar : public Gtk::Widget {
public:
    enum Action { Audit, Analyze, Debug, Reload, Inspector };

    PreviewControlBar();
    ~PreviewControlBar() override;

    static constexpr int kSpacing = 8;
    static constexpr int kMinimumGap = 8;

    Gtk::Box& pill() { return pill_; }
    Gtk::Image& lock() { return lock_; }
    Gtk::Label& address() { return address_; }
    Gtk::Button& copyButton() { return copy_; }
    Gtk::Button& openButton() { return open_; }
    SegmentedPicker& devicePicker() { return *picker_; }
    Gtk::Button& badgesButton() { return badges_; }
    Gtk::Box& badgeRow() { return badgeRow_; }
    Gtk::Button& action(Action action) { return actions_[action]; }

    bool showsPill() const { return pill_.get_child_visible(); }

protected:
    void measure_vfunc(Gtk::Orientation orientation, int forSize, int& minimum, int& natural,
                       int& minimumBaseline, int& naturalBaseline) const override;
    void size_allocate_vfunc(int width, int height, int baseline) override;

private:
    struct Widths;
    Widths widths() const;
    std::vector<Gtk::Widget*> children() const;
    void release();

    Gtk::Box pill_;
    Gtk::Image lock_;
    Gtk::Label address_;
    Gtk::Button copy_;
    Gtk::Button open_;
    SegmentedPicker* picker_ = nullptr;
    Gtk::Button badges_;
    Gtk::Box badgeRow_;
    std::array<Gtk::Button, 5> actions_;
    sigc::connection destroyed_;
};

}  // namespace qv
