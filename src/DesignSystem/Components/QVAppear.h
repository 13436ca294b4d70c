#pragma once

#include "DesignSystem/Components/Animation.h"
#include "DesignSystem/Components/TransformBin.h"

namespace qv {

// Lets its content fade and rise into place the first time it comes on screen, after a delay:
// from opacity 0, scale 0.97 and 6 points lower, with a spring. Under reduced motion the content
// only appears, at once and without any delay.
class QVAppear : public TransformBin {
public:
    QVAppear(Gtk::Widget& content, double delay);
    ~QVAppear() override;

    double delay() const { return delay_; }
    bool shown() const { return shown_; }

protected:
    void on_map() override;

private:
    void applyProgress(double progress);
    void applyHidden();

    double delay_;
    bool shown_ = false;
    bool started_ = false;
    sigc::connection delayTimer_;
    sigc::connection destroyed_;
    Animation entrance_;
};

// Wraps content in a managed QVAppear; rows of a list pass a growing delay (index × 0.03 s).
QVAppear* qvAppear(Gtk::Widget& content, double delay);

}  // namespace qv
