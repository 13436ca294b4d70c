#include "DesignSystem/Components/StreamingCaret.h"

namespace qv {

StreamingCaret::StreamingCaret()
    : observer_([this] {
          restart();
          queue_draw();
      }) {
    set_size_request(2, 13);
    set_halign(Gtk::Align::START);
    set_valign(Gtk::Align::END);
    set_can_target(false);
    gtk_accessible_update_state(GTK_ACCESSIBLE(gobj()), GTK_ACCESSIBLE_STATE_HIDDEN, TRUE, -1);
    signal_map().connect(sigc::mem_fun(*this, &StreamingCaret::restart));
    signal_unmap().connect([this] { loop_ = Animation{}; });
}

void StreamingCaret::restart() {
    loop_ = Animation{};
    on_ = 0;
    if (!get_mapped() || drawing::reduceMotion()) return;
    loop_ = Animation::timed(*this, TimedCurve{curves::kEaseInOut, 0.6}, 0, true, [this](double v) {
        on_ = v;
        queue_draw();
    });
    loop_.play();
}

double StreamingCaret::opacity() const { return drawing::reduceMotion() ? 0.7 : 0.15 + 0.85 * on_; }

void StreamingCaret::snapshot_vfunc(const Glib::RefPtr<Gtk::Snapshot>& snapshot) {
    drawing::fillRounded(snapshot->gobj(), {0, 0, 2, 13}, 1,
                         Theme::resolve(Theme::accent, drawing::currentAppearance()), opacity());
}

}  // namespace qv
