#include <gtest/gtest.h>
#include <gtkmm/label.h>
#include <gtkmm/settings.h>

#include <cmath>

#include "DesignSystem/Components/QVAppear.h"
#include "DesignSystem/Components/QVPulse.h"
#include "DesignSystem/Components/ReduceMotion.h"
#include "DesignSystem/Components/RenderProbe.h"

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
    EXPECT_TRUE(test::spinUntil(
        [&] {
            return appear->get_opacity() == 1 && std::abs(appear->offsetY()) < 0.01 &&
                   std::abs(appear->scale() - 1) < 0.001;
        },
        8s));
    EXPECT_GE(std::chrono::steady_clock::now() - mappedAt, 2000ms);
}

TEST(QVPulse, BreathesOnlyWhileActive) {
    MotionSetting setting(false);
    auto* pulse = Gtk::make_managed<QVPulse>(*Gtk::make_managed<Gtk::Label>("Dot"), false);
    test::RenderProbe probe(*pulse);
    test::spinFor(200ms);
    EXPECT_FALSE(pulse->isPulsing());
    EXPECT_EQ(pulse->scale(), 1);

    pulse->setActive(true);
    EXPECT_TRUE(pulse->isPulsing());
    double largest = 1;
    test::spinUntil(
        [&] {
            largest = std::max(largest, pulse->scale());
            return false;
        },
        1200ms);
    EXPECT_GT(largest, 1.03);
    EXPECT_LE(largest, Motion::pulseScale + 1e-9);

    pulse->setActive(false);
    EXPECT_FALSE(pulse->isPulsing());
    EXPECT_EQ(pulse->scale(), 1) << "stops at once at the resting scale";
    test::spinFor(200ms);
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
    test::spinFor(300ms);
    EXPECT_FALSE(pulse->isPulsing());
    EXPECT_EQ(pulse->scale(), 1) << "reduced motion keeps the scale at 1 whatever the flag";
}

}  // namespace
}  // namespace qv
