/*
 * Holds the data behind one list row. A header is complete when made, while a commit gets its day
 * and position later through place().
 */
#include "Views/History/HistoryRowItem.h"

#include <utility>

namespace qv {

HistoryRowItem::HistoryRowItem() : Glib::ObjectBase(typeid(HistoryRowItem)) {}

Glib::RefPtr<HistoryRowItem> HistoryRowItem::header(std::string label, bool firstSection) {
    auto item = Glib::make_refptr_for_instance<HistoryRowItem>(new HistoryRowItem());
    item->header_ = true;
    item->label_ = std::move(label);
    item->firstSection_ = firstSection;
    return item;
}

Glib::RefPtr<HistoryRowItem> HistoryRowItem::commit(CommitEntry entry) {
    auto item = Glib::make_refptr_for_instance<HistoryRowItem>(new HistoryRowItem());
    item->entry_ = std::move(entry);
    return item;
}

// Emits nothing, so a row already showing the item keeps its old look until it is rendered again.
void HistoryRowItem::place(std::string dayLabel, bool first, bool last) {
    label_ = std::move(dayLabel);
    first_ = first;
    last_ = last;
}

// An unchanged value emits nothing, which spares the bound row a redraw.
void HistoryRowItem::setSelected(bool selected) {
    if (selected == selected_) return;
    selected_ = selected;
    changed_.emit();
}

}  // namespace qv
