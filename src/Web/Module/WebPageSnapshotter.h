#pragma once

#include <webkit/webkit.h>

#include <chrono>
#include <map>
#include <memory>

#include "Controllers/Sites/PageSnapshotter.h"
#include "Platform/Core/GObjectPtr.h"
#include "Web/WebEngine.h"

namespace qv {

// Renders pages in short-lived web views placed over a host's overlay, pictures them and ends
// their web processes (a view costs a process of about 65 MB).
class WebPageSnapshotter : public PageSnapshotter {
public:
    // A host on screen: the view lies over its overlay while the page loads.
    using OverlayHost = SnapshotOverlayHost;
    // A picture as the web view took it.
    using TexturePicture = SnapshotTexture;
    using Options = SnapshotterOptions;

    explicit WebPageSnapshotter(Options options);
    ~WebPageSnapshotter() override;
    WebPageSnapshotter(const WebPageSnapshotter&) = delete;
    WebPageSnapshotter& operator=(const WebPageSnapshotter&) = delete;

    // `host` must be an OverlayHost.
    RenderID start(const std::string& url, Host& host, Done done) override;
    void stop(RenderID render) override;
    std::size_t livePages() const override { return loads_.size() + ending_.size(); }
    sigc::signal<void()>& signalPageGone() override { return pageGone_; }

private:
    struct Load;
    struct Ending;

    void finish(RenderID id, std::shared_ptr<const Picture> picture);
    void endView(std::unique_ptr<Load> load);
    void scheduleSnapshot(Load& load);

    static void onLoadChanged(WebKitWebView* view, WebKitLoadEvent event, gpointer data);
    static gboolean onLoadFailed(WebKitWebView* view, WebKitLoadEvent event, gchar* uri,
                                 GError* error, gpointer data);
    static void onSnapshot(GObject* source, GAsyncResult* result, gpointer data);
    static void onTerminated(WebKitWebView* view, WebKitWebProcessTerminationReason reason,
                             gpointer data);

    Options options_;
    RenderID next_ = 0;
    std::map<RenderID, std::unique_ptr<Load>> loads_;
    std::map<WebKitWebView*, std::unique_ptr<Ending>> ending_;
    sigc::signal<void()> pageGone_;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace qv
