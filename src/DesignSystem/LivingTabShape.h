#pragma once

#include "DesignSystem/DrawingPath.h"
#include "DesignSystem/Geometry.h"

namespace qv {

// The app mark's outline: a rounded card whose top edge steps down to the right, like a tab.
struct LivingTabShape {
    double insetAmount = 0;

    LivingTabShape inset(double amount) const { return {insetAmount + amount}; }
    DrawingPath path(Rect rect) const;
};

// The four-pointed spark of the app mark; its points touch the middles of the rectangle's edges.
struct CommandSpark {
    DrawingPath path(Rect rect) const;
};

// Layout of the app mark at a given size, shared by the widget and its tests.
struct LivingTabMarkLayout {
    struct Spark {
        double scale = 1;
        double opacity = 1;
    };

    static double lineWidth(double size);
    // The spark's square, centred in the mark, before it is moved to its place.
    static Rect sparkFrame(double size);
    // Where the spark's centre moves at full scale, relative to the mark's centre.
    static Point sparkOffset(double size);
    static Spark spark(bool revealed, bool animated, bool reduceMotion);
};

}  // namespace qv
