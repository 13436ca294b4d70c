#pragma once

#include <webkit/webkit.h>

#include <memory>
#include <optional>
#include <string>

#include "Platform/Core/GObjectPtr.h"
#include "Platform/Core/Uuid.h"
#include "Services/Inspection/BrowserController.h"
#include "Services/Inspection/InspectorMessageHandler.h"
#include "Web/Module/WebKitPage.h"
#include "Web/WebEngine.h"

namespace qv {

// The embeddable preview of the live site: a WebKit view that carries the inspector script in
// every frame, feeds the browser controller's inspector store and registers itself as the page
// the agent drives. Each preview screen makes its own.
class WebView : public PreviewPage {
public:
    WebView(std::shared_ptr<BrowserController> browser, std::optional<std::string> url,
            Uuid reloadToken);
    ~WebView() override;

    // Each setter runs an update pass: a new address or a new token reloads the page and empties
    // the inspector store.
    void setUrl(std::optional<std::string> url) override;
    void setReloadToken(Uuid reloadToken) override;
    void setZoom(double zoom) override;

    // Registers with the browser controller again, reloads when the address or token changed
    // since the last load, and pushes the picking switch into the page when it changed.
    void update();

    const std::shared_ptr<WebKitPage>& page() const { return page_; }
    WebKitWebView* webKitView() const { return page_->view(); }

    // The address a load asks for: the URL, or the empty page without one.
    static std::string requestUrl(const std::optional<std::string>& url);

    sigc::signal<void()>& signalLoadStarted() override { return page_->signalLoadStarted(); }
    // A main-frame load failed: the error's own text and the address asked for. Loads that were
    // merely cancelled (by a newer load, or refused by the navigation policy) are not reported,
    // except one the time limit stopped.
    sigc::signal<void(const std::string&, const std::string&)>& signalLoadFailed() override {
        return loadFailed_;
    }

    // The text a load that ran out of time reports.
    static constexpr const char* kTimedOutMessage = "The request timed out.";

private:
    static void onScriptMessage(WebKitUserContentManager* manager, JSCValue* value, gpointer self);
    static void onUriChanged(WebKitWebView* view, GParamSpec* spec, gpointer self);
    static gboolean onLoadFailed(WebKitWebView* view, WebKitLoadEvent event, const char* uri,
                                 GError* error, gpointer self);

    void load();
    void setPickingInNewDocuments(bool on);

    std::shared_ptr<BrowserController> browser_;
    std::optional<std::string> url_;
    Uuid reloadToken_;

    std::shared_ptr<InspectorMessageHandler> handler_;
    bool lastInspect_ = false;
    std::optional<Uuid> lastToken_;
    std::optional<std::string> lastURL_;

    gobj::Ptr<WebKitUserContentManager> contentManager_;
    gulong messageHandler_ = 0;
    gulong uriHandler_ = 0;
    gulong failHandler_ = 0;
    sigc::signal<void(const std::string&, const std::string&)> loadFailed_;
    // Switches picking on in each document as it starts, while the switch is on.
    WebKitUserScript* pickingScript_ = nullptr;
    std::shared_ptr<WebKitPage> page_;
    sigc::connection inspectModeConnection_;
};

}  // namespace qv
