#pragma once

#include <giomm/simpleactiongroup.h>
#include <gtkmm/box.h>
#include <gtkmm/button.h>
#include <gtkmm/image.h>
#include <gtkmm/label.h>
#include <gtkmm/menubutton.h>
#include <gtkmm/overlay.h>
#include <gtkmm/picture.h>
#include <gtkmm/spinner.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "DesignSystem/Theme.h"
#include "Views/Shared/RatioBin.h"
#include "Views/Sites/SiteItem.h"
#include "Views/Sites/SiteThumbnails.h"

namespace qv {

class Badge;
class CommandCard;
class TintedSymbol;

// One site in the site list: its live thumbnail, name, repository, stack and host, the active
// mark, and the site's actions. The grid recycles cards, so a card shows whichever item it is
// bound to; what must survive the recycling lives on the item.
class SiteCard : public Gtk::Box, public SiteThumbnails::Client {
public:
    // What the card's controls ask of the screen; each gets the bound item's site.
    struct Actions {
        std::function<void(const SiteWorkspace&)> setActive;
        std::function<void(const SiteWorkspace&)> openAgent;
        std::function<void(const SiteWorkspace&)> openPreview;
        std::function<void(const Glib::RefPtr<SiteItem>&)> openInVSCode;
        std::function<void(const SiteWorkspace&)> showDeployment;
        std::function<void(const SiteWorkspace&)> showMemory;
        std::function<void(const SiteWorkspace&)> remove;
    };

    SiteCard(Actions actions, SiteThumbnails& thumbnails);
    ~SiteCard() override;

    void bind(const Glib::RefPtr<SiteItem>& item);
    void unbind();
    // Unbinds once the main loop is idle, unless bound again before: to the same item, that
    // costs nothing.
    void unbindSoon();
    const Glib::RefPtr<SiteItem>& item() const { return item_; }

    // Whether any of the card is inside the visible part of the list; only then is its
    // thumbnail loaded.
    void setInView(bool inView);
    bool inView() const { return inView_; }

    // Runs an item of the actions menu by its action name ("set-active", "open-vscode",
    // "deployment", "memory", "delete"), as a click on it does.
    void activateMenuItem(const std::string& name);

    // What the preview area shows now, for tests and the gallery.
    bool showsPlaceholder() const;
    SiteCardPreviewState shownPreviewState() const { return shownState_; }
    std::string statusText() const;
    std::string nameText() const { return name_.get_text(); }
    bool showsActiveMark() const;

    Gtk::Button& previewButton() { return previewButton_; }
    Gtk::Button& deploymentLink() { return deploymentLink_; }
    Gtk::Button& openAgentButton() { return openAgent_; }
    Gtk::Button& vscodeButton() { return vscode_; }
    Gtk::MenuButton& menuButton() { return menu_; }

    Gtk::Overlay& thumbnailHost() override { return webHost_; }
    void thumbnailChanged() override { renderPreview(); }

private:
    void buildPreview();
    void buildFailedCover();
    void buildPlaceholder();
    void render();
    void renderPreview();
    void run(const std::function<void(const SiteWorkspace&)>& action);

    Actions actions_;
    SiteThumbnails& thumbnails_;
    Glib::RefPtr<SiteItem> item_;
    sigc::connection itemChanged_;
    sigc::connection unbindLater_;
    bool inView_ = false;
    SiteCardPreviewState shownState_ = SiteCardPreviewState::Loading;
    std::optional<SiteThumbnails::Key> key_;

    Gtk::Overlay frame_;
    Gtk::Box content_{Gtk::Orientation::VERTICAL, 12};
    std::unique_ptr<CommandCard> card_;
    Gtk::Box activeMark_;

    // The live thumbnail.
    Gtk::Button previewButton_;
    Gtk::Overlay previewLayers_;
    Gtk::Overlay webHost_;
    Gtk::Picture picture_;
    Gtk::Box loadingCover_;
    Gtk::Spinner spinner_;
    Gtk::Box failedCover_{Gtk::Orientation::VERTICAL, 8};
    bool failedCoverBuilt_ = false;
    Gtk::Box previewBorder_;
    Gtk::Box bar_{Gtk::Orientation::HORIZONTAL, 6};
    Gtk::Label hostLabel_;
    // After the layers it holds, so that it lets go of them before they go.
    RatioBin previewAspect_{16.0 / 9.0};

    // Without a live URL.
    Gtk::Box placeholder_{Gtk::Orientation::VERTICAL, 8};
    bool placeholderBuilt_ = false;
    Gtk::Button deploymentLink_;
    RatioBin placeholderAspect_{16.0 / 9.0};

    Gtk::Box header_{Gtk::Orientation::HORIZONTAL, 12};
    Gtk::Box symbolBox_;
    std::unique_ptr<TintedSymbol> stackSymbol_;
    Gtk::Box titleLine_{Gtk::Orientation::HORIZONTAL, 6};
    Gtk::Label name_;
    std::unique_ptr<Badge> activeBadge_;
    Gtk::Label repository_;
    Gtk::MenuButton menu_;
    Glib::RefPtr<Gio::SimpleActionGroup> menuActions_;
    Glib::RefPtr<Gio::Menu> menuModel_;

    // The stack and host chips: light enough to update in place on every rebinding.
    struct Chip {
        Gtk::Box box{Gtk::Orientation::HORIZONTAL, 4};
        Gtk::Image* image = nullptr;
        Gtk::Label label;
    };
    void buildChip(Chip& chip);
    void setChip(Chip& chip, std::string_view symbol, std::string_view text);

    Gtk::Box badges_{Gtk::Orientation::HORIZONTAL, 8};
    Chip stackChip_;
    Chip hostChip_;
    std::string shownStackSymbol_;
    std::optional<AdaptiveColor> activeBadgeTint_;

    Gtk::Box actionsRow_{Gtk::Orientation::HORIZONTAL, 8};
    Gtk::Button openAgent_;
    Gtk::Button vscode_;
    Gtk::Label status_;
};

}  // namespace qv
