#pragma once

#include <gtkmm/image.h>
#include <gtkmm/label.h>
#include <gtkmm/widget.h>

#include <string>

namespace qv {

// A symbol followed by a title, which can drop the title (compact) and still say how wide it
// would be with it, so a bar can decide which form fits before it lays out.
class IconLabel : public Gtk::Widget {
public:
    IconLabel(std::string symbol, std::string title, int symbolSize = 16, int spacing = 6);
    ~IconLabel() override;

    void setCompact(bool compact);
    bool isCompact() const { return compact_; }
    // The natural width with the title shown, whatever the current form.
    int labelledWidth() const;

    void setSymbol(const std::string& symbol);
    Gtk::Label& label() { return label_; }
    Gtk::Image& image() { return image_; }

protected:
    void measure_vfunc(Gtk::Orientation orientation, int forSize, int& minimum, int& natural,
                       int& minimumBaseline, int& naturalBaseline) const override;
    void size_allocate_vfunc(int width, int height, int baseline) override;

private:
    void release();

    Gtk::Image image_;
    Gtk::Label label_;
    int spacing_;
    bool compact_ = false;
    bool hasSymbol_;
    sigc::connection destroyed_;
};

}  // namespace qv
