#pragma once

#include <gtkmm/widget.h>

#include <functional>
#include <vector>

namespace qv {

// Equal, flexible columns whose count follows the width the grid is given, filled row by row.
// The count is worked out while laying out, so a change of width moves the children in the same
// frame; nothing is rebuilt or re-attached.
class ColumnGrid : public Gtk::Widget {
public:
    using ColumnPolicy = std::function<int(int width)>;

    explicit ColumnGrid(ColumnPolicy policy, int spacing = 12);
    ~ColumnGrid() override;

    // The grid keeps the child until it is removed or the grid goes away.
    void append(Gtk::Widget& child);
    void removeAll();
    const std::vector<Gtk::Widget*>& children() const { return children_; }

    // The count used by the latest layout.
    int columns() const { return columns_; }

protected:
    Gtk::SizeRequestMode get_request_mode_vfunc() const override;
    void measure_vfunc(Gtk::Orientation orientation, int forSize, int& minimum, int& natural,
                       int& minimumBaseline, int& naturalBaseline) const override;
    void size_allocate_vfunc(int width, int height, int baseline) override;

private:
    int columnsFor(int width) const;
    // Widths of each column for a grid `width` wide with `columns` columns.
    std::vector<int> columnWidths(int width, int columns) const;
    // The minimum and natural height of each row at those widths.
    void rowHeights(const std::vector<int>& widths, std::vector<int>& minimum,
                    std::vector<int>& natural) const;

    ColumnPolicy policy_;
    int spacing_;
    int columns_ = 1;
    std::vector<Gtk::Widget*> children_;
    sigc::connection destroyed_;
};

}  // namespace qv
