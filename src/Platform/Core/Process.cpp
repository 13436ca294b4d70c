/*
 * Starts programs through GLib's GSubprocess, either waiting for their output or leaving them to
 * run. Both ways go through spawn() and differ in the stream flags they pass. run() feeds the
 * input and collects both output streams in one asynchronous call under a deadline; if that call
 * fails, it kills the process and waits for its end. A program that ran but exited nonzero is a
 * result, not an error.
 */
#include "Platform/Core/Process.h"

#include <gio/gio.h>

#include "Platform/Core/Async.h"
#include "Platform/Core/GObjectPtr.h"

namespace qv::process {

namespace {

Result<gobj::Ptr<GSubprocess>> spawn(const ProcessOptions& options, GSubprocessFlags flags) {
    if (options.argv.empty()) return fail(ErrorCode::InvalidInput, "no program given");
    auto launcher = gobj::adopt(g_subprocess_launcher_new(flags));
    for (const auto& [name, value] : options.setEnvironment) {
        g_subprocess_launcher_setenv(launcher.get(), name.c_str(), value.c_str(), TRUE);
    }
    // Unsetting comes after setting, so a name in both lists ends up unset.
    for (const auto& name : options.unsetEnvironment) {
        g_subprocess_launcher_unsetenv(launcher.get(), name.c_str());
    }
    if (options.workingDirectory) {
        g_subprocess_launcher_set_cwd(launcher.get(), options.workingDirectory->c_str());
    }
    std::vector<const char*> argv;
    for (const auto& a : options.argv) argv.push_back(a.c_str());
    // The launcher reads up to a null pointer. The array only borrows the strings in options.argv,
    // which outlive the call.
    argv.push_back(nullptr);
    GError* error = nullptr;
    GSubprocess* proc = g_subprocess_launcher_spawnv(launcher.get(), argv.data(), &error);
    if (proc == nullptr) {
        Error e{ErrorCode::Process, error ? error->message : "spawn failed"};
        if (error) g_error_free(error);
        return std::unexpected(e);
    }
    return gobj::adopt(proc);
}

// Passing the size keeps output with zero bytes in it whole. Empty GBytes may have null data,
// which std::string must not be given.
std::string bytesToString(GBytes* bytes) {
    if (bytes == nullptr) return {};
    gsize size = 0;
    const char* data = static_cast<const char*>(g_bytes_get_data(bytes, &size));
    return std::string(data ? data : "", size);
}

}  // namespace

Task<Result<ProcessResult>> run(ProcessOptions options, Cancellable cancel) {
    // GSubprocess takes a stdin buffer only with the stdin pipe, so the flag follows the same test
    // as `input` below. An input that is set but empty still gets a pipe; with none, the child
    // shares this process's stdin.
    auto flags = static_cast<GSubprocessFlags>(
        G_SUBPROCESS_FLAGS_STDOUT_PIPE | G_SUBPROCESS_FLAGS_STDERR_PIPE |
        (options.input ? G_SUBPROCESS_FLAGS_STDIN_PIPE : G_SUBPROCESS_FLAGS_STDIN_INHERIT));
    auto spawned = spawn(options, flags);
    if (!spawned) co_return std::unexpected(spawned.error());
    gobj::Ptr<GSubprocess> proc = std::move(*spawned);

    Deadline deadline(cancel, options.timeout, "process timed out");
    gobj::BytesPtr input;
    if (options.input) input.reset(g_bytes_new(options.input->data(), options.input->size()));

    auto result = co_await AsyncCall([&](GAsyncReadyCallback cb, gpointer data) {
        g_subprocess_communicate_async(proc.get(), input.get(), deadline.cancellable().gobj(), cb,
                                       data);
    });
    deadline.stop();
    GBytes* out = nullptr;
    GBytes* err = nullptr;
    GError* error = nullptr;
    bool ok = g_subprocess_communicate_finish(proc.get(), result.get(), &out, &err, &error);
    if (!ok) {
        Error e = deadline.explain(errorFromGError(error));
        g_error_free(error);
        g_subprocess_force_exit(proc.get());
        // Reap it so that no zombie is left behind.
        auto waited = co_await AsyncCall([&](GAsyncReadyCallback cb, gpointer data) {
            // The wait gets no cancellable: the deadline's may already be cancelled, which would
            // end the wait before the process is reaped.
            g_subprocess_wait_async(proc.get(), nullptr, cb, data);
        });
        g_subprocess_wait_finish(proc.get(), waited.get(), nullptr);
        co_return std::unexpected(e);
    }
    ProcessResult r;
    r.out = bytesToString(out);
    r.err = bytesToString(err);
    if (out) g_bytes_unref(out);
    if (err) g_bytes_unref(err);
    r.exited = g_subprocess_get_if_exited(proc.get());
    // GLib allows asking for the exit status only after a normal exit; a process ended by a signal
    // reports -1.
    r.exitStatus = r.exited ? g_subprocess_get_exit_status(proc.get()) : -1;
    co_return r;
}

// Dropping the handle on return does not end the child. Without a stdin flag it reads from
// /dev/null; `input` and `timeout` have no effect here.
Result<void> spawnDetached(const ProcessOptions& options) {
    auto spawned = spawn(options, static_cast<GSubprocessFlags>(G_SUBPROCESS_FLAGS_STDOUT_SILENCE |
                                                                G_SUBPROCESS_FLAGS_STDERR_SILENCE));
    if (!spawned) return std::unexpected(spawned.error());
    return {};
}

std::optional<std::string> findProgram(const std::string& name) {
    gchar* path = g_find_program_in_path(name.c_str());
    if (path == nullptr) return std::nullopt;
    std::string out(path);
    g_free(path);
    return out;
}

}  // namespace qv::process
