#pragma once

#include <glibmm/object.h>
#include <sigc++/signal.h>

#include <string>

#include "Models/CommitEntry.h"

namespace qv {

// One entry of the history's day list: a day's header or a commit row inside the day's card.
// Commit items are made once per load and reused by every search.
class HistoryRowItem : public Glib::Object {
public:
    static Glib::RefPtr<HistoryRowItem> header(std::string label, bool firstSection);
    static Glib::RefPtr<HistoryRowItem> commit(CommitEntry entry);

    bool isHeader() const { return header_; }
    const CommitEntry& entry() const { return entry_; }
    // The day this entry belongs to; a header's own label.
    const std::string& dayLabel() const { return label_; }
    bool firstSection() const { return firstSection_; }
    bool firstInDay() const { return first_; }
    bool lastInDay() const { return last_; }
    bool selected() const { return selected_; }

    // Placing is set before the list shows the item; selection announces itself.
    void place(std::string dayLabel, bool first, bool last);
    void setSelected(bool selected);
    sigc::signal<void()>& signalChanged() { return changed_; }

protected:
    HistoryRowItem();

private:
    bool header_ = false;
    CommitEntry entry_;
    std::string label_;
    bool firstSection_ = false;
    bool first_ = false;
    bool last_ = false;
    bool selected_ = false;
    sigc::signal<void()> changed_;
};

}  // namespace qv
