#pragma once

#include <sigc++/signal.h>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

namespace qv {

// Renders a web page and pictures it, one short-lived page per render. A page costs a web
// process, so none outlives its render: it ends once pictured, failed or stopped, and its
// process counts as live until it has gone. Main thread only.
class PageSnapshotter {
public:
    // A finished picture, made and read by the platform's side.
    class Picture {
    public:
        virtual ~Picture() = default;
        virtual std::size_t bytes() const = 0;
    };

    // Where a page renders while it loads (a page must be on screen to be pictured).
    class Host {
    public:
        virtual ~Host() = default;
    };

    using RenderID = std::uint64_t;
    // The picture, or null when the page failed. Never called from inside `start`.
    using Done = std::function<void(std::shared_ptr<const Picture>)>;

    virtual ~PageSnapshotter() = default;

    // Starts rendering `url` inside `host`, which must stay on screen until `done` runs or the
    // render is stopped.
    virtual RenderID start(const std::string& url, Host& host, Done done) = 0;
    // Stops a render whose `done` has not run; it never runs then.
    virtual void stop(RenderID render) = 0;
    // Pages alive now, those whose process is still ending included.
    virtual std::size_t livePages() const = 0;
    // A page's process has gone: one more page may start.
    virtual sigc::signal<void()>& signalPageGone() = 0;
};

}  // namespace qv
