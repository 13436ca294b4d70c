#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

typedef struct _AdwMessageDialog AdwMessageDialog;

namespace Gtk {
class Widget;
}

namespace qv {

class WindowSlot;

namespace alert {

// Every alert of the program is built here, so that what a screen reader hears of one is
// settled in one place.

enum class Look { Plain, Suggested, Destructive };

struct Response {
    std::string id;
    std::string label;
    // Runs at most once, when this answer is given.
    std::function<void()> chosen;
    Look look = Look::Plain;
    // The alert stays after this answer, to go on showing what it started.
    bool keepsOpen = false;
};

struct Question {
    std::string heading;
    // Plain text, never markup; none leaves the body out.
    std::optional<std::string> body;
    std::vector<Response> responses;
    // What Return gives; none for no default.
    std::optional<std::string> defaultResponse;
    // What closing the alert (Escape) gives.
    std::string cancelResponse;
};

// Asks over the window that holds `owner` and holds the alert in `slot`, in place of the window it
// held. An answer whose button is disabled is not given. A callback runs only while the slot holds
// this alert; after an answer that does not keep it open the alert goes. onGone runs once when
// the alert goes, however it goes. The alert is owned by the slot (transfer none).
AdwMessageDialog* ask(WindowSlot& slot, Gtk::Widget& owner, Question question,
                      std::function<void()> onGone = {});

}  // namespace alert
}  // namespace qv
