/*
 * Finds, checks and loads the web engine module, and keeps previews and snapshots answering when
 * there is none. shared() searches once per process and remembers the outcome, failure included.
 * Each candidate file is opened, checked and then loaded through the same descriptor. Without an
 * engine, a preview becomes a notice page and a snapshot request is answered with null from an
 * idle.
 */
#include "Views/Shared/WebEngine.h"

#include <elf.h>
#include <fcntl.h>
#include <gmodule.h>
#include <link.h>
#include <sys/stat.h>
#include <unistd.h>

#include <glibmm/main.h>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <expected>
#include <filesystem>
#include <utility>
#include <vector>

#include "DesignSystem/Components/StateViews.h"

namespace qv {

SnapshotTexture::SnapshotTexture(Glib::RefPtr<Gdk::Texture> texture)
    : texture_(std::move(texture)) {}

// Counts four bytes a pixel and widens before multiplying, so the product is not computed in int:
// 1000 by 500 gives 2,000,000. No texture counts as 0.
std::size_t SnapshotTexture::bytes() const {
    if (!texture_) return 0;
    return static_cast<std::size_t>(texture_->get_width()) * texture_->get_height() * 4;
}

namespace {

// The notice in place of a web view: it loads nothing, so it never reports a load.
class UnavailablePage : public PreviewPage {
public:
    explicit UnavailablePage(const std::string& reason) {
        add_css_class("qv-web-unavailable");
        auto* notice = Gtk::make_managed<EmptyStateView>(
            "exclamationmark.triangle", "The web view is not available",
            "Quorvane could not load its web engine, so pages cannot be shown here; everything "
            "else works. If Quorvane was upgraded while it ran, restart Quorvane; otherwise "
            "reinstalling Quorvane (with WebKitGTK 6) should mend it.\n" +
                reason,
            std::nullopt, std::function<void()>(), false);
        notice->set_hexpand(true);
        notice->set_vexpand(true);
        append(*notice);
    }

    void setUrl(std::optional<std::string>) override {}
    void setReloadToken(Uuid) override {}
    void setZoom(double) override {}
    sigc::signal<void()>& signalLoadStarted() override { return started_; }
    sigc::signal<void(const std::string&, const std::string&)>& signalLoadFailed() override {
        return failed_;
    }

private:
    sigc::signal<void()> started_;
    sigc::signal<void(const std::string&, const std::string&)> failed_;
};

// Once attempted is set, a null engine means that the search failed, and error then holds the
// reasons.
struct SharedState {
    bool attempted = false;
    WebEngine* engine = nullptr;
    std::string error;
};

SharedState& sharedState() {
    static SharedState state;
    return state;
}

}  // namespace

namespace web_engine {

// Recorded when the module was built with this program.
extern const char* const kModuleBuildId;

namespace {

// Fills the whole buffer or fails. pread may return fewer bytes than asked, so it continues from
// where it stopped; an interrupted call is repeated, and reaching the end of the file early is a
// failure.
bool readAt(int fd, void* into, std::size_t size, std::uint64_t offset) {
    std::size_t done = 0;
    while (done < size) {
        const ssize_t n = ::pread(fd, static_cast<char*>(into) + done, size - done,
                                  static_cast<off_t>(offset + done));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        done += static_cast<std::size_t>(n);
    }
    return true;
}

// Writes the high half of each byte first, in lowercase: the byte 0x3F becomes "3f".
std::string hex(const unsigned char* bytes, std::size_t size) {
    static constexpr char kDigits[] = "0123456789abcdef";
    std::string out;
    for (std::size_t i = 0; i < size; ++i) {
        out += kDigits[bytes[i] >> 4];
        out += kDigits[bytes[i] & 0xF];
    }
    return out;
}

// Why the open file is not a whole module of this build, or nothing when it is. Only what the
// loader will map is trusted: every segment must lie inside the file (a module cut short would
// fault inside the loader), and its build ID must be the one recorded.
std::optional<std::string> checkOpened(int fd, std::uint64_t size) {
    // The entry size must equal the struct's own size because the program header table is read
    // below straight into an array of that struct.
    ElfW(Ehdr) header{};
    if (!readAt(fd, &header, sizeof header, 0) ||
        std::memcmp(header.e_ident, ELFMAG, SELFMAG) != 0 ||
        header.e_ident[EI_CLASS] != (__ELF_NATIVE_CLASS == 64 ? ELFCLASS64 : ELFCLASS32) ||
        header.e_type != ET_DYN || header.e_phentsize != sizeof(ElfW(Phdr))) {
        return "not a library of this system, or cut short";
    }
    // With a table at offset 64 holding 9 headers of 56 bytes, the end is 568, and a shorter file
    // is refused.
    const std::uint64_t tableEnd =
        header.e_phoff + std::uint64_t(header.e_phnum) * sizeof(ElfW(Phdr));
    if (header.e_phnum == 0 || tableEnd > size) return "cut short";
    // An offset of 0 means that there is no section table. Where there is one it usually sits near
    // the end of the file, so this notices a lost tail that the segment ranges alone could miss.
    if (header.e_shoff != 0 &&
        header.e_shoff + std::uint64_t(header.e_shnum) * header.e_shentsize > size) {
        return "cut short";
    }
    std::vector<ElfW(Phdr)> segments(header.e_phnum);
    if (!readAt(fd, segments.data(), segments.size() * sizeof(ElfW(Phdr)), header.e_phoff)) {
        return "cut short";
    }
    std::string buildId;
    for (const ElfW(Phdr) & segment : segments) {
        // Compares by subtraction, which cannot wrap after the first test, while offset plus size
        // could. In a file of 1000 bytes, a segment at 900 with 200 bytes fails because only 100
        // are left.
        if (segment.p_offset > size || segment.p_filesz > size - segment.p_offset) {
            return "cut short";
        }
        // The cap bounds the buffer allocated on the file's word. A build ID in a larger note
        // segment is not seen, and a module with no other is refused.
        if (segment.p_type != PT_NOTE || segment.p_filesz > 64 * 1024) continue;
        std::vector<unsigned char> notes(segment.p_filesz);
        if (!readAt(fd, notes.data(), notes.size(), segment.p_offset)) return "cut short";
        for (std::size_t at = 0; at + sizeof(ElfW(Nhdr)) <= notes.size();) {
            ElfW(Nhdr) note{};
            std::memcpy(&note, notes.data() + at, sizeof note);
            const std::size_t name = at + sizeof note;
            // Name and descriptor are each padded to 4 bytes: a length of 5 takes 8, a length of
            // 20 stays 20.
            const std::size_t desc = name + ((note.n_namesz + 3) & ~3u);
            const std::size_t next = desc + ((note.n_descsz + 3) & ~3u);
            // The unpadded length is tested too because the rounding is done in 32 bits:
            // 0xFFFFFFFF rounds to 0 and would pass the first test alone.
            if (next > notes.size() || desc + note.n_descsz > notes.size()) break;
            // The name length of 4 counts the terminating zero of "GNU", which the comparison
            // covers as well.
            if (note.n_type == NT_GNU_BUILD_ID && note.n_namesz == 4 &&
                std::memcmp(notes.data() + name, "GNU", 4) == 0) {
                buildId = hex(notes.data() + desc, note.n_descsz);
            }
            // Moves on by at least the note header, so a note with empty name and descriptor
            // cannot stall the loop.
            at = next;
        }
    }
    if (buildId.empty() || buildId != kModuleBuildId) {
        return "not the web module this copy of Quorvane was built with (it may have been "
               "upgraded while Quorvane ran)";
    }
    return std::nullopt;
}

// The module at `path`, opened without blocking (a FIFO there answers at once) and checked;
// the descriptor of the very file that was checked, or why it cannot be loaded.
std::expected<int, std::string> openChecked(const std::string& path) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        // Saved before the message is built, since building it may change errno.
        const int error = errno;
        return std::unexpected(path + ": " +
                               (error == ENOENT ? std::string("no such file") : g_strerror(error)));
    }
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return std::unexpected(path + ": not a regular file");
    }
    if (auto fault = checkOpened(fd, static_cast<std::uint64_t>(st.st_size))) {
        ::close(fd);
        return std::unexpected(path + ": " + *fault);
    }
    return fd;
}

}  // namespace

// Runs the same tests as loadFrom but closes the file again, so no code of the module runs. The
// answer holds for the file as it was at that moment.
std::optional<std::string> check(const std::string& path) {
    auto opened = openChecked(path);
    if (!opened) return opened.error();
    ::close(*opened);
    return std::nullopt;
}

Loaded loadFrom(const std::string& path) {
    if (!g_module_supported()) return {nullptr, "This system cannot load modules."};
    auto opened = openChecked(path);
    if (!opened) return {nullptr, opened.error()};
    // Loaded through the descriptor that was checked, so a file put at the path meanwhile is
    // never the one loaded. Lazy binding: most of the module's calls into WebKit are never made
    // in a session.
    const std::string checked = "/proc/self/fd/" + std::to_string(*opened);
    // The loader opens the file anew through this path, so our descriptor must stay open until the
    // call returns and can be closed whatever the result.
    GModule* module = g_module_open(checked.c_str(), G_MODULE_BIND_LAZY);
    ::close(*opened);
    if (module == nullptr) {
        const char* why = g_module_error();
        return {nullptr, why != nullptr ? path + ": " + why : path + ": cannot be loaded"};
    }
    gpointer symbol = nullptr;
    if (!g_module_symbol(module, kWebEngineEntry, &symbol) || symbol == nullptr) {
        std::string error = path + ": not a Quorvane web module";
        g_module_close(module);
        return {nullptr, error};
    }
    // The entry point is given this program's interface number. A null answer is reported as a
    // version mismatch, and the module is unloaded.
    WebEngine* engine = reinterpret_cast<WebEngineEntry>(symbol)(kWebEngineAbi);
    if (engine == nullptr) {
        g_module_close(module);
        return {nullptr, path + ": built for another version of Quorvane"};
    }
    // Its classes live in the views made from it, which may outlast any owner here.
    g_module_make_resident(module);
    return {engine, {}};
}

// QV_WEB_MODULE, when set, replaces the usual places instead of adding to them. Otherwise the
// module is sought beside the executable, then in the directory configured relative to it. If the
// executable's path cannot be read the list is empty, and shared() reports that nothing was found.
std::vector<std::string> candidatePaths() {
    namespace fs = std::filesystem;
    if (const char* path = g_getenv("QV_WEB_MODULE"); path != nullptr) return {path};
    std::error_code ec;
    const fs::path exe = fs::read_symlink("/proc/self/exe", ec);
    if (ec) return {};
    const fs::path dir = exe.parent_path();
    return {(dir / "quorvane-web.so").string(),
            (dir / QV_WEB_MODULE_FROM_BINDIR / "quorvane-web.so").lexically_normal().string()};
}

WebEngine* shared() {
    SharedState& state = sharedState();
    if (state.attempted) return state.engine;
    // Set before the search, so a failed one is not repeated and a call made during it returns the
    // engine as known so far.
    state.attempted = true;
    // A program built with the adapters inside (the web tests) uses its own.
    if (GModule* self = g_module_open(nullptr, G_MODULE_BIND_LAZY)) {
        gpointer symbol = nullptr;
        if (g_module_symbol(self, kWebEngineEntry, &symbol) && symbol != nullptr) {
            state.engine = reinterpret_cast<WebEngineEntry>(symbol)(kWebEngineAbi);
        }
        g_module_close(self);
        if (state.engine != nullptr) return state.engine;
    }
    const std::vector<std::string> paths = candidatePaths();
    std::string errors;
    for (const std::string& path : paths) {
        Loaded loaded = loadFrom(path);
        if (loaded.engine != nullptr) {
            state.engine = loaded.engine;
            state.error.clear();
            return state.engine;
        }
        // Reasons are joined in the order tried, as in "first: no such file; second: cut short".
        errors += (errors.empty() ? "" : "; ") + loaded.error;
    }
    state.error = errors.empty() ? "The web module was not found." : errors;
    g_warning("The web engine is not available: %s", state.error.c_str());
    return nullptr;
}

const std::string& sharedError() { return sharedState().error; }

bool attempted() { return sharedState().attempted; }

PreviewPage* makePreviewPage(std::shared_ptr<BrowserController> browser,
                             std::optional<std::string> url, Uuid reloadToken) {
    if (WebEngine* engine = shared()) {
        return engine->makePreviewPage(std::move(browser), std::move(url), std::move(reloadToken));
    }
    return makeUnavailablePage(sharedError());
}

// The page is managed, so the container it is added to takes over its lifetime.
PreviewPage* makeUnavailablePage(const std::string& reason) {
    return Gtk::make_managed<UnavailablePage>(reason);
}

}  // namespace web_engine

DeferredSnapshotter::DeferredSnapshotter(SnapshotterOptions options, EngineSource engine)
    : options_(options), engineSource_(std::move(engine)) {
    // Wrapped in a function, so making a snapshotter does not load the engine; the first start()
    // does.
    if (!engineSource_) engineSource_ = [] { return web_engine::shared(); };
}

// The waiting idles capture this, so they are cancelled here, and their done callbacks never run.
DeferredSnapshotter::~DeferredSnapshotter() {
    innerGone_.disconnect();
    for (auto& [id, pending] : failing_) pending.disconnect();
}

// The engine is asked for once, at the first render, so all IDs come either from the inner
// snapshotter or from next_, never from both. Without an engine the null result waits for an idle,
// which lets the caller receive the ID before done runs.
PageSnapshotter::RenderID DeferredSnapshotter::start(const std::string& url, Host& host,
                                                     Done done) {
    if (!tried_) {
        tried_ = true;
        if (WebEngine* engine = engineSource_()) {
            inner_ = engine->makeSnapshotter(options_);
            innerGone_ = inner_->signalPageGone().connect([this] { pageGone_.emit(); });
        }
    }
    if (inner_) return inner_->start(url, host, std::move(done));
    const RenderID id = ++next_;
    failing_[id] = Glib::signal_idle().connect([this, id, done = std::move(done)] {
        // Removed before done runs, so a stop() for this ID from inside done finds nothing to
        // cancel.
        failing_.erase(id);
        done(nullptr);
        return false;
    });
    return id;
}

// An ID already answered or stopped is ignored when there is no engine; a render stopped in time
// never calls done.
void DeferredSnapshotter::stop(RenderID render) {
    if (inner_) {
        inner_->stop(render);
        return;
    }
    auto pending = failing_.find(render);
    if (pending == failing_.end()) return;
    pending->second.disconnect();
    failing_.erase(pending);
}

std::size_t DeferredSnapshotter::livePages() const { return inner_ ? inner_->livePages() : 0; }

}  // namespace qv
