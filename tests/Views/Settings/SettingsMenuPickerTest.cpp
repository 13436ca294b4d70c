#include "Views/Settings/SettingsMenuPicker.h"

#include <gtest/gtest.h>
#include <gtkmm/label.h>
#include <gtkmm/popover.h>

#include <algorithm>
#include <string>
#include <vector>

namespace qv {
namespace {

void collectLabels(Gtk::Widget& widget, std::vector<std::string>& out) {
    if (auto* label = dynamic_cast<Gtk::Label*>(&widget)) out.push_back(label->get_text());
    for (auto* child = widget.get_first_child(); child; child = child->get_next_sibling()) {
        collectLabels(*child, out);
    }
}

TEST(SettingsMenuPickerTest, MenuRowsShowUnderscoresInNamesAsTheyAre) {
    SettingsMenuPicker picker("Model");
    picker.setChoices(
        {{"Default (my_model)", ""}, {"gpt_4o_mini", "gpt_4o_mini"}, {"a__b", "a__b"}},
        "gpt_4o_mini");
    ASSERT_NE(picker.get_popover(), nullptr);
    std::vector<std::string> labels;
    collectLabels(*picker.get_popover(), labels);
    for (const char* name : {"Default (my_model)", "gpt_4o_mini", "a__b"}) {
        EXPECT_NE(std::find(labels.begin(), labels.end(), name), labels.end()) << name;
    }
}

}  // namespace
}  // namespace qv
