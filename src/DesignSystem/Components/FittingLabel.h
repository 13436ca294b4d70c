#pragma once

#include <gtkmm.h>

namespace qv {

// A one-line label that shrinks its text, down to a minimum scale, before it truncates with an
// ellipsis. The font is the label's own at full scale; text is always plain.
class FittingLabel : public Gtk::Label {
public:
    FittingLabel(double fullSize, double minimumScale);
    ~FittingLabel() override;

    void setText(const Glib::ustring& text);
    double scale() const { return scale_; }

protected:
    void size_allocate_vfunc(int width, int height, int baseline) override;

private:
    void fit();
    void applyScale(double scale);

    double fullSize_;
    double minimumScale_;
    double scale_ = 1;
    int fittedWidth_ = -1;
    sigc::connection pending_;
};

}  // namespace qv
