/*
 * Places children in equal columns, left to right and then down, asking a policy function for the
 * column count whenever a width is known. Measuring and allocating take the same steps: the width
 * gives the count, the count gives the column widths, and those give the row heights, so the
 * height reported for a width agrees with the one laid out. Children are plain pointers kept in
 * the order they were appended. A child's index alone decides its cell, so a hidden child leaves
 * its cell empty instead of letting the next one move up.
 */
#include "Views/CommandCenter/ColumnGrid.h"

#include "DesignSystem/Components/Decorative.h"

#include <algorithm>
#include <numeric>

namespace qv {

ColumnGrid::ColumnGrid(ColumnPolicy policy, int spacing)
    : policy_(std::move(policy)), spacing_(spacing) {
    a11y::layoutOnly(*this);
    // GTK finalizes a widget it destroys before gtkmm deletes this object, so the children must
    // go when the widget is destroyed, not only in the destructor.
    destroyed_ = signal_destroy().connect([this] { removeAll(); });
}

ColumnGrid::~ColumnGrid() {
    // The handler captures this, so it must go before the members do. After an earlier destroy the
    // list is already empty and the second removeAll() does nothing.
    destroyed_.disconnect();
    removeAll();
}

void ColumnGrid::append(Gtk::Widget& child) {
    children_.push_back(&child);
    child.set_parent(*this);
}

void ColumnGrid::removeAll() {
    std::vector<Gtk::Widget*> children;
    // The list is emptied before the first unparent(), so code that calls back into the grid
    // meanwhile sees no children left.
    children.swap(children_);
    for (Gtk::Widget* child : children) child->unparent();
}

int ColumnGrid::columnsFor(int width) const {
    // The result is used as a divisor and must stay at 1 or more, whatever the policy returns; an
    // empty policy gives one column.
    return std::max(1, policy_ ? policy_(std::max(0, width)) : 1);
}

std::vector<int> ColumnGrid::columnWidths(int width, int columns) const {
    const int available = std::max(0, width - spacing_ * (columns - 1));
    // Leftover pixels go one each to the first columns, so widths and gaps add up to the grid's
    // width. For 500 wide, spacing 12 and 3 columns, 476 is left, which gives 159, 159 and 158.
    std::vector<int> widths(columns, available / columns);
    for (int i = 0; i < available % columns; ++i) ++widths[i];
    return widths;
}

void ColumnGrid::rowHeights(const std::vector<int>& widths, std::vector<int>& minimum,
                            std::vector<int>& natural) const {
    const std::size_t columns = widths.size();
    // Rounds up: 7 children in 3 columns make (7 + 2) / 3 = 3 rows, and no children make none.
    const std::size_t rows = (children_.size() + columns - 1) / columns;
    minimum.assign(rows, 0);
    natural.assign(rows, 0);
    for (std::size_t i = 0; i < children_.size(); ++i) {
        if (!children_[i]->get_visible()) continue;
        int min = 0, nat = 0, minBase = -1, natBase = -1;
        children_[i]->measure(Gtk::Orientation::VERTICAL, widths[i % columns], min, nat, minBase,
                              natBase);
        minimum[i / columns] = std::max(minimum[i / columns], min);
        natural[i / columns] = std::max(natural[i / columns], nat);
    }
}

Gtk::SizeRequestMode ColumnGrid::get_request_mode_vfunc() const {
    return Gtk::SizeRequestMode::HEIGHT_FOR_WIDTH;
}

void ColumnGrid::measure_vfunc(Gtk::Orientation orientation, int forSize, int& minimum,
                               int& natural, int& minimumBaseline, int& naturalBaseline) const {
    minimumBaseline = naturalBaseline = -1;
    minimum = natural = 0;
    if (orientation == Gtk::Orientation::HORIZONTAL) {
        // The columns are flexible: one child's minimum is all the grid needs, since it falls
        // back to fewer columns only through its policy, never through its own request.
        int widest = 0;
        for (Gtk::Widget* child : children_) {
            if (!child->get_visible()) continue;
            int min = 0, nat = 0, minBase = -1, natBase = -1;
            child->measure(orientation, -1, min, nat, minBase, natBase);
            minimum = std::max(minimum, min);
            widest = std::max(widest, nat);
        }
        natural = std::max(minimum, widest);
        return;
    }
    int width = forSize;
    // A negative width means no limit, so the height is worked out for the grid's own natural
    // width.
    if (width < 0) {
        int min = 0, nat = 0, minBase = -1, natBase = -1;
        measure_vfunc(Gtk::Orientation::HORIZONTAL, -1, min, nat, minBase, natBase);
        width = nat;
    }
    std::vector<int> rowMin, rowNat;
    rowHeights(columnWidths(width, columnsFor(width)), rowMin, rowNat);
    // size() is unsigned, so taking 1 from an empty list would wrap round; no rows means no gaps.
    const int gaps = rowMin.empty() ? 0 : spacing_ * static_cast<int>(rowMin.size() - 1);
    minimum = std::accumulate(rowMin.begin(), rowMin.end(), 0) + gaps;
    natural = std::accumulate(rowNat.begin(), rowNat.end(), 0) + gaps;
}

void ColumnGrid::size_allocate_vfunc(int width, int height, int) {
    columns_ = columnsFor(width);
    const std::vector<int> widths = columnWidths(width, columns_);
    std::vector<int> rowMin, rowNat;
    rowHeights(widths, rowMin, rowNat);
    const int gaps = rowMin.empty() ? 0 : spacing_ * static_cast<int>(rowMin.size() - 1);
    // The choice holds for all rows at once. Natural heights of 100 and 120 with a gap of 12 need
    // 232, so at 231 both rows drop to their minimum.
    const bool roomy = std::accumulate(rowNat.begin(), rowNat.end(), 0) + gaps <= height;
    const std::vector<int>& rows = roomy ? rowNat : rowMin;

    int y = 0;
    for (std::size_t row = 0; row < rows.size(); ++row) {
        int x = 0;
        for (std::size_t column = 0; column < widths.size(); ++column) {
            const std::size_t index = row * widths.size() + column;
            // The last row may be only partly filled.
            if (index >= children_.size()) break;
            Gtk::Widget* child = children_[index];
            if (child->get_visible()) {
                child->size_allocate(Gtk::Allocation(x, y, widths[column], rows[row]), -1);
            }
            x += widths[column] + spacing_;
        }
        y += rows[row] + spacing_;
    }
}

}  // namespace qv
