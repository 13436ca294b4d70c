#pragma once

#include <gio/gio.h>
#include <gtk/gtk.h>

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "DesignSystem/Components/LinkOpener.h"

namespace qv::test {

// Stands in for the browser while it lives: notes each address asked for and the window given as
// its parent, and answers only when told to.
class RecordedLinks {
public:
    struct Request {
        GtkWindow* parent = nullptr;
        std::string url;
        std::function<void(const GError*)> done;
    };

    RecordedLinks() {
        previous_ = link_opener::setLauncher([this](GtkWindow* parent, const std::string& url,
                                                    std::function<void(const GError*)> done) {
            requests_.push_back({parent, url, std::move(done)});
        });
    }
    ~RecordedLinks() { link_opener::setLauncher(std::move(previous_)); }
    RecordedLinks(const RecordedLinks&) = delete;
    RecordedLinks& operator=(const RecordedLinks&) = delete;

    const std::vector<Request>& requests() const { return requests_; }
    std::vector<std::string> urls() const {
        std::vector<std::string> out;
        for (const auto& r : requests_) out.push_back(r.url);
        return out;
    }

    // Answers the newest request as a desktop without a browser does.
    void refuseLast() {
        GError* error =
            g_error_new_literal(G_IO_ERROR, G_IO_ERROR_NOT_SUPPORTED, "no browser in this test");
        requests_.back().done(error);
        g_error_free(error);
    }
    void acceptLast() { requests_.back().done(nullptr); }

private:
    link_opener::Launcher previous_;
    std::vector<Request> requests_;
};

}  // namespace qv::test
