#pragma once

#include <gtkmm/button.h>
#include <gtkmm/menubutton.h>
#include <gtkmm/widget.h>

#include <array>
#include <string>

namespace qv {

class IconLabel;

// The debug brief's action row: three menus, a flexible gap and "Send to agent". When the
// labelled row does not fit, the menus show their symbols only and a "Close" button joins the
// end of the row.
class BriefFooterRow : public Gtk::Widget {
public:
    enum Menu { Editor, Terminal, Copy };

    BriefFooterRow();
    ~BriefFooterRow() override;

    static constexpr int kSpacing = 8;
    static constexpr int kCompactMenu = 28;

    Gtk::MenuButton& menu(Menu which) { return menus_[which]; }
    Gtk::Button& sendButton() { return send_; }
    Gtk::Button& closeButton() { return close_; }
    bool isCompact() const { return compact_; }

protected:
    void measure_vfunc(Gtk::Orientation orientation, int forSize, int& minimum, int& natural,
                       int& minimumBaseline, int& naturalBaseline) const override;
    void size_allocate_vfunc(int width, int height, int baseline) override;

private:
    int labelledWidth() const;
    int compactWidth() const;
    void setCompact(bool compact);
    void release();

    std::array<Gtk::MenuButton, 3> menus_;
    std::array<IconLabel*, 3> labels_{};
    Gtk::Button send_;
    Gtk::Button close_;
    bool compact_ = false;
    sigc::connection destroyed_;
};

}  // namespace qv
