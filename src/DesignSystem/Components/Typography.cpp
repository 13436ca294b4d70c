#include "DesignSystem/Components/Typography.h"

#include <fontconfig/fontconfig.h>
#include <gtkmm/settings.h>
#include <pango/pangocairo.h>
#include <pango/pangofc-fontmap.h>
#include <pangomm/layout.h>

#include <filesystem>
#include <mutex>
#include <system_error>
#include <vector>

namespace qv {
namespace {

// Installed copies live beside the program's data; a build tree reads them from the sources.
std::vector<std::string> bundledFontFolders() {
    std::vector<std::string> folders;
    std::error_code error;
    auto program = std::filesystem::read_symlink("/proc/self/exe", error);
    if (!error) {
        folders.push_back(
            (program.parent_path().parent_path() / "share" / "quorvane" / "fonts").string());
    }
#ifdef QV_SOURCE_DIR
    // Joined as a path: g++ 12 at -O3 misreads a literal appended to a string as out of bounds.
    folders.push_back((std::filesystem::path(QV_SOURCE_DIR) / "resources" / "fonts").string());
#endif
    return folders;
}

std::string systemFamily() {
    auto settings = Gtk::Settings::get_default();
    if (settings) {
        Glib::ustring name = settings->property_gtk_font_name().get_value();
        if (!name.empty()) {
            Pango::FontDescription description(name);
            if (!description.get_family().empty()) return description.get_family();
        }
    }
    return "Sans";
}

Pango::FontDescription describe(const std::string& family, double size, FontWeight weight) {
    Pango::FontDescription description;
    description.set_family(family);
    description.set_weight(static_cast<Pango::Weight>(FontChoice::numericWeight(weight)));
    // Sizes are in points, which are logical pixels on this platform.
    description.set_absolute_size(size * PANGO_SCALE);
    return description;
}

}  // namespace

int Typography::registerFontFolder(const std::string& folder) {
    std::error_code error;
    if (!std::filesystem::is_directory(folder, error)) return 0;
    FcConfig* config = FcConfigGetCurrent();
    FcFontSet* fonts = FcConfigGetFonts(config, FcSetApplication);
    const int before = fonts ? fonts->nfont : 0;
    // Added as a folder, its faces are read once and kept in the user's font cache, as the
    // system's are: later starts map that cache instead of opening every face before the first
    // frame.
    FcConfigAppFontAddDir(config, reinterpret_cast<const FcChar8*>(folder.c_str()));
    fonts = FcConfigGetFonts(config, FcSetApplication);
    const int added = (fonts ? fonts->nfont : 0) - before;
    if (added > 0) {
        // Pango caches the family list; tell it the configuration grew.
        PangoFontMap* map = pango_cairo_font_map_get_default();
        if (PANGO_IS_FC_FONT_MAP(map)) pango_fc_font_map_config_changed(PANGO_FC_FONT_MAP(map));
    }
    return added;
}

void Typography::registerBundledFonts() {
    static std::once_flag once;
    std::call_once(once, [] {
        for (const std::string& folder : bundledFontFolders()) {
            if (registerFontFolder(folder) > 0) return;
        }
    });
}

const std::optional<std::string>& Typography::resolvedFamily() {
    static const std::optional<std::string> family = [] {
        registerBundledFonts();
        PangoFontMap* map = pango_cairo_font_map_get_default();
        return FontChoice::pickFamily([map](std::string_view name) {
            std::string text(name);
            PangoFontFamily* found = pango_font_map_get_family(map, text.c_str());
            // Fontconfig matches family names without regard to case; the list is exact.
            return found && text == pango_font_family_get_name(found);
        });
    }();
    return family;
}

Typography::Cache& Typography::cache() {
    static Cache instance;
    return instance;
}

Typography::Cache::Pointer Typography::cachedFont(std::string_view family, double size,
                                                  FontWeight weight) {
    return cache().font(family, size, weight,
                        [](std::string_view name, double points, FontWeight w) -> Cache::Pointer {
                            std::string familyName(name);
                            if (!pango_font_map_get_family(pango_cairo_font_map_get_default(),
                                                           familyName.c_str())) {
                                return nullptr;
                            }
                            auto description = describe(familyName, points, w);
                            return std::make_shared<const Pango::FontDescription>(description);
                        });
}

Pango::FontDescription Typography::font(double size, FontWeight weight) {
    if (const auto& family = resolvedFamily()) {
        if (auto cached = cachedFont(*family, size, weight)) return *cached;
    }
    return describe(systemFamily(), size, weight);
}

double Typography::width(const Glib::ustring& text, double size, FontWeight weight) {
    if (text.empty()) return 0;
    auto context =
        Glib::wrap(pango_font_map_create_context(pango_cairo_font_map_get_default()), false);
    auto layout = Pango::Layout::create(context);
    layout->set_font_description(font(size, weight));
    layout->set_text(text);
    int width = 0;
    int height = 0;
    layout->get_size(width, height);
    return FontChoice::wholePoints(static_cast<double>(width) / PANGO_SCALE);
}

}  // namespace qv
