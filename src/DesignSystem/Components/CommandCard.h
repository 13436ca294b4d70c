#pragma once

#include "DesignSystem/Components/SingleChildBin.h"

namespace qv {

// The card look around any content: padding on every edge, the elevated surface with a hairline
// border drawn inside the outline, and the resting shadow. The border takes no space, so the card
// is exactly as large as the padded content. Styled by the ".qv-card" rules of the theme CSS.
class CommandCard : public SingleChildBin {
public:
    // Takes the content as its only child. The padding is added to the content's own margins.
    explicit CommandCard(Gtk::Widget& content, int padding = 16);

    // Null once the card has been destroyed.
    Gtk::Widget* content() { return child(); }
    int padding() const { return padding_; }
    void setPadding(int padding);

    // Switches between the resting and the raised shadow. Any animation is the caller's.
    void setRaised(bool raised);
    bool isRaised() const;

private:
    int padding_ = 0;
    int marginTop_;
    int marginBottom_;
    int marginStart_;
    int marginEnd_;
};

// Gives any widget the card's two shadows, resting or raised (".qv-elevation", ".qv-raised").
void cardElevation(Gtk::Widget& widget, bool raised);

}  // namespace qv
