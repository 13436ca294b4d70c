#include <gtest/gtest.h>
#include <gtkmm/label.h>
#include <gtkmm/settings.h>

#include <cmath>

#include "DesignSystem/Components/QVAppear.h"
#include "DesignSystem/Components/QVPulse.h"
#include "DesignSystem/Components/ReduceMotion.h"
#include "DesignSystem/Components/RenderProbe.h"
#include "Support/Ui/Frames.h"

namespace qv {
namespace {

using namespace std::chrono_literals;

// Sets the desktop's animation switch for one test and restores it afterwards.
class MotionSetting {
public:
    explicit MotionSetting(bool reduce) {
        auto settings = Gtk::Settings::get_default();
        saved_ = settings->property_gtk_enable_animations().get_value();
        settings->property_gtk_enable_animations() = !reduce;
    }
    ~MotionSetting() { Gtk::Settings::get_default()->property_gtk_enable_animations() = saved_; }

private:
    bool saved_;
};

// A running animation moves on every frame its widget's window paints; after a few painted frames
// one that has not moved is not running.
bool framesPass(Gtk::Widget& widget) {
    for (int frame = 0; frame < 3; ++frame) {
        if (!test::waitForFrame(widget)) {
            ADD_FAILURE() << "no frame was painted";
            return false;
        }
    }
    return true;
}

TEST(QVAppear, ReducedMotionShowsTheContentAtOnce) {
    MotionSetting setting(true);
    ASSERT_TRUE(ReduceMotion::isOn());
    QVAppear* appear = qvAppear(*Gtk::make_managed<Gtk::Label>("Row"), 0);
    EXPECT_EQ(appear->get_opacity(), 0) << "nothing is drawn before it comes on screen";
    test::RenderProbe probe(*appear);
    EXPECT_TRUE(appear->shown());
    EXPECT_EQ(appear->get_opacity(), 1);
    EXPECT_EQ(appear->scale(), 1);
    EXPECT_EQ(appear->offsetY(), 0);
}

TEST(QVAppear, DelayedEntranceWaitsThenSpringsIntoPlace) {
    MotionSetting setting(false);
    // A long delay, so that the check below still falls inside it on a busy machine.
    QVAppear* appear = qvAppear(*Gtk::make_managed<Gtk::Label>("Row"), 2.0);
    EXPECT_EQ(appear->scale(), Motion::appearScale);
    EXPECT_EQ(appear->offsetY(), Motion::appearOffsetY);
    std::chrono::steady_clock::time_point mappedAt;
    appear->signal_map().connect([&] { mappedAt = std::chrono::steady_clock::now(); });
    test::RenderProbe probe(*appear);
    if (std::chrono::steady_clock::now() - mappedAt < 1500ms) {
        EXPECT_EQ(appear->get_opacity(), 0) << "still waiting for its delay";
        EXPECT_EQ(appear->offsetY(), Motion::appearOffsetY);
    }
    // The spring overshoots a little and settles.
    EXPECT_TRUE(test::waitFor(
        [&] {
            return appear->get_opacity() == 1 && std::abs(appear->offsetY()) < 0.01 &&
                   std::abs(appear->scale() - 1) < 0.001;
        },
        "the entrance to settle in place"));
    EXPECT_GE(std::chrono::steady_clock::now() - mappedAt, 2000ms);
}

TEST(QVPulse, BreathesOnlyWhileActive) {
    MotionSetting setting(false);
    auto* pulse = Gtk::make_managed<QVPulse>(*Gtk::make_managed<Gtk::Label>("Dot"), false);
    test::RenderProbe probe(*pulse);
    ASSERT_TRUE(framesPass(*pulse));
    EXPECT_FALSE(pulse->isPulsing());
    EXPECT_EQ(pulse->scale(), 1);

    pulse->setActive(true);
    EXPECT_TRUE(pulse->isPulsing());
    // One breath: up past most of its depth, then back down near rest; the frames in between
    // never go beyond the full scale.
    double largest = 1;
    bool grew = false;
    EXPECT_TRUE(test::waitFor(
        [&] {
            const double scale = pulse->scale();
            largest = std::max(largest, scale);
            grew = grew || scale > 1.03;
            return grew && scale < 1.01;
        },
        "one breath out and in"));
    EXPECT_LE(largest, Motion::pulseScale + 1e-9);

    pulse->setActive(false);
    EXPECT_FALSE(pulse->isPulsing());
    EXPECT_EQ(pulse->scale(), 1) << "stops at once at the resting scale";
    ASSERT_TRUE(framesPass(*pulse));
    EXPECT_EQ(pulse->scale(), 1);
}

TEST(QVPulse, ActiveFromTheStartPulsesOnceShownAndReducedMotionStopsIt) {
    MotionSetting setting(false);
    auto* pulse = Gtk::make_managed<QVPulse>(*Gtk::make_managed<Gtk::Label>("Dot"), true);
    EXPECT_FALSE(pulse->isPulsing()) << "not before it comes on screen";
    test::RenderProbe probe(*pulse);
    EXPECT_TRUE(pulse->isPulsing());

    Gtk::Settings::get_default()->property_gtk_enable_animations() = false;
    EXPECT_FALSE(pulse->isPulsing());
    EXPECT_EQ(pulse->scale(), 1);
    pulse->setActive(false);
    pulse->setActive(true);
    ASSERT_TRUE(framesPass(*pulse));
    EXPECT_FALSE(pulse->isPulsing());
    EXPECT_EQ(pulse->scale(), 1) << "reduced motion keeps the scale at 1 whatever the flag";
}

}  // namespace
}  // namespace qv
