/*
 * Parents a single child, passes measuring and allocation on to it, and drops the pointer when
 * either side is destroyed.
 */
#include "DesignSystem/Components/SingleChildBin.h"

#include "DesignSystem/Components/Decorative.h"

namespace qv {

SingleChildBin::SingleChildBin() {
    a11y::layoutOnly(*this);
    destroyed_ = signal_destroy().connect([this] { setChild(nullptr); });
}

SingleChildBin::~SingleChildBin() {
    destroyed_.disconnect();
    setChild(nullptr);
}

void SingleChildBin::setChild(Gtk::Widget* child) {
    if (child_ == child) return;
    childGone_.disconnect();
    // The child may have been moved to another parent meanwhile; it is then not this bin's to
    // unparent.
    if (child_ && child_->get_parent() == this) child_->unparent();
    child_ = child;
    if (!child_) return;
    child_->set_parent(*this);
    // The bin does not own the child, so child_ must be cleared when the child goes, or later
    // layout calls would use a dangling pointer.
    childGone_ = child_->signal_destroy().connect([this] {
        childGone_.disconnect();
        child_ = nullptr;
    });
}

Gtk::SizeRequestMode SingleChildBin::get_request_mode_vfunc() const {
    return child_ ? child_->get_request_mode() : Gtk::SizeRequestMode::CONSTANT_SIZE;
}

void SingleChildBin::measure_vfunc(Gtk::Orientation orientation, int forSize, int& minimum,
                                   int& natural, int& minimumBaseline, int& naturalBaseline) const {
    // These values stand for an empty bin or a hidden child: no size and no baseline.
    minimum = natural = 0;
    minimumBaseline = naturalBaseline = -1;
    if (child_ && child_->get_visible()) {
        child_->measure(orientation, forSize, minimum, natural, minimumBaseline, naturalBaseline);
    }
}

void SingleChildBin::size_allocate_vfunc(int width, int height, int baseline) {
    if (child_ && child_->get_visible()) child_->size_allocate({0, 0, width, height}, baseline);
}

}  // namespace qv
