#include "Web/Module/WebPageSnapshotter.h"
#include "Web/Module/WebView.h"
#include "Web/WebEngine.h"

namespace qv {
namespace {

class WebKitEngine : public WebEngine {
public:
    PreviewPage* makePreviewPage(std::shared_ptr<BrowserController> browser,
                                 std::optional<std::string> url, Uuid reloadToken) override {
        return Gtk::make_managed<WebView>(std::move(browser), std::move(url),
                                          std::move(reloadToken));
    }

    std::unique_ptr<PageSnapshotter> makeSnapshotter(SnapshotterOptions options) override {
        return std::make_unique<WebPageSnapshotter>(options);
    }
};

}  // namespace
}  // namespace qv

// The program finds the module's engine by this name, through GModule.
extern "C" __attribute__((visibility("default"))) qv::WebEngine* qv_web_engine(unsigned abi) {
    if (abi != qv::kWebEngineAbi) return nullptr;
    // Never destroyed: the views it made may outlive every owner.
    static auto* engine = new qv::WebKitEngine();
    return engine;
}
