/*
 * Holds the one event hub, built by the first shared() call.
 */
#include "Services/Notifications/AppNotifications.h"

namespace qv {

AppNotifications& AppNotifications::shared() {
    static AppNotifications hub;
    return hub;
}

}  // namespace qv
