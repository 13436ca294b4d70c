#pragma once

#include <gtkmm/button.h>
#include <gtkmm/menubutton.h>
#include <gtkmm/widget.h>

#include <array>
#include <initializer_list>
#include <string>

namespace qv {

class IconLabel;

// The debug brief's action row: three menus, a flexible gap and "Send to agent". When the
// labelled row does not fit, the labelled menus keep a row of their own and "Close" and "Send to
// agent" go below them, at the end; only a footer too narrow for the labelled menus shows their
// symbols alone. "Close" stands before "Send to agent", as in every sheet.
class BriefFooterRow : public Gtk::Widget {
public:
    enum Menu { Editor, Terminal, Copy };

    BriefFooterRow();
    ~BriefFooterRow() override;

    static constexpr int kSpacing = 8;
    static constexpr int kRowSpacing = 8;
    static constexpr int kCompactMenu = 28;

    enum class Arrangement { Row, TwoRows, Compact };

    Gtk::MenuButton& menu(Menu which) { return menus_[which]; }
    Gtk::Button& sendButton() { return send_; }
    Gtk::Button& closeButton() { return close_; }
    bool isCompact() const { return arrangement_ == Arrangement::Compact; }
    Arrangement arrangement() const { return arrangement_; }

protected:
    void measure_vfunc(Gtk::Orientation orientation, int forSize, int& minimum, int& natural,
                       int& minimumBaseline, int& naturalBaseline) const override;
    void size_allocate_vfunc(int width, int height, int baseline) override;
    Gtk::SizeRequestMode get_request_mode_vfunc() const override;

private:
    int labelledWidth() const;
    int labelledMenusWidth() const;
    int compactWidth() const;
    Arrangement arrangementFor(int width) const;
    int rowHeight(std::initializer_list<const Gtk::Widget*> children) const;
    void setArrangement(Arrangement arrangement);
    void release();

    std::array<Gtk::MenuButton, 3> menus_;
    std::array<IconLabel*, 3> labels_{};
    Gtk::Button send_;
    Gtk::Button close_;
    Arrangement arrangement_ = Arrangement::Row;
    sigc::connection destroyed_;
};

}  // namespace qv
