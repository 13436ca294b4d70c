#pragma once

#include <gtkmm.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace qv {

class BrandIllustration;
class LivingTabMark;

// What fills a screen with nothing to show: artwork with a round symbol badge, a headline, an
// optional explanation and an optional action. Texts are plain text, never markup.
class EmptyStateView : public Gtk::Box {
public:
    EmptyStateView(std::string systemImage, std::string title, std::optional<std::string> message,
                   std::optional<std::string> actionTitle, std::function<void()> action,
                   bool useBrandArt);
    ~EmptyStateView() override;

    // Present only when both a title and an action were given.
    Gtk::Button* actionButton() { return button_.get(); }
    bool showsBrandArt() const { return illustration_ != nullptr; }

private:
    std::unique_ptr<BrandIllustration> illustration_;
    std::unique_ptr<Gtk::Button> button_;
    std::function<void()> action_;
};

// What fills a screen when loading failed: the still app mark, a headline, the error and a retry.
class ErrorStateView : public Gtk::Box {
public:
    ErrorStateView(std::string title, std::string message, std::string retryTitle,
                   std::function<void()> retry);
    ~ErrorStateView() override;

    Gtk::Button& retryButton() { return button_; }

private:
    std::unique_ptr<LivingTabMark> mark_;
    Gtk::Button button_;
    std::function<void()> retry_;
};

}  // namespace qv
