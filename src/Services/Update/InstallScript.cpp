/*
 * Builds the bash script that replaces an installed application, and the names of the script and
 * its log. text puts the script together as a list of lines, passing each path through shellQuote
 * and the process id through decimal. Nothing is run or written to disk here.
 */
#include "Services/Update/InstallScript.h"

#include "Platform/Core/GObjectPtr.h"

#include <glib.h>

#include <array>
#include <charconv>
#include <vector>

namespace qv {
namespace {

std::string decimal(int value) {
    std::array<char, 16> buffer{};
    auto [end, ec] = std::to_chars(buffer.data(), buffer.data() + buffer.size(), value);
    return std::string(buffer.data(), end);
}

}  // namespace

std::string InstallScript::shellQuote(std::string_view path) {
    // g_shell_quote needs a terminated string, which a string_view does not promise, hence the
    // temporary copy.
    return gobj::takeString(g_shell_quote(std::string(path).c_str()));
}

// The script and its log share the process id: 4242 gives qv-install-4242.sh and
// qv-install-4242.log.
std::string InstallScript::scriptName(int pid) { return "qv-install-" + decimal(pid) + ".sh"; }

std::string InstallScript::logName(int pid) { return "qv-install-" + decimal(pid) + ".log"; }

// For the destination /opt/app the script copies to /opt/app.qv-new, renames /opt/app to
// /opt/app.qv-bak and then renames the new copy to /opt/app. If that last rename fails, the ERR
// trap finds no destination and moves the backup back. The trap is lifted once the new version
// stands, so a failure to delete the backup does not undo the swap.
std::string InstallScript::text(std::string_view stagedApp, std::string_view destination, int pid,
                                std::string_view logPath) {
    // The copy is staged beside the destination so that both moves are renames on one file
    // system; the old version stays whole until the new one is complete.
    const std::vector<std::string> lines = {
        "#!/bin/bash",
        "set -euo pipefail",
        "PID=" + decimal(pid),
        "SRC=" + shellQuote(stagedApp),
        "DST=" + shellQuote(destination),
        "LOG=" + shellQuote(logPath),
        // The log is made afresh, never through a link standing at its name.
        "rm -f -- \"$LOG\"",
        "set -o noclobber",
        "exec >\"$LOG\" 2>&1",
        "set +o noclobber",
        "echo \"Waiting for pid $PID to exit\u2026\"",
        "while kill -0 \"$PID\" 2>/dev/null; do sleep 0.2; done",
        "sleep 0.4",
        "if [[ ! -d \"$SRC\" ]]; then",
        "  echo \"Missing staged app at $SRC\"",
        "  exit 1",
        "fi",
        "NEW=\"${DST}.qv-new\"",
        "BACKUP=\"${DST}.qv-bak\"",
        "restore() {",
        "  echo \"Install failed; restoring the previous version\"",
        "  rm -rf -- \"$NEW\" || true",
        "  if [[ ! -e \"$DST\" && -e \"$BACKUP\" ]]; then mv -T -- \"$BACKUP\" \"$DST\"; fi",
        "  setsid -f \"$DST/bin/quorvane\" </dev/null >/dev/null 2>&1 || true",
        "}",
        "trap restore ERR",
        "rm -rf -- \"$NEW\"",
        "cp -a -- \"$SRC\" \"$NEW\"",
        "rm -rf -- \"$BACKUP\"",
        "if [[ -d \"$DST\" ]]; then",
        "  mv -T -- \"$DST\" \"$BACKUP\"",
        "fi",
        "mv -T -- \"$NEW\" \"$DST\"",
        "trap - ERR",
        "rm -rf -- \"$BACKUP\"",
        "echo \"Launching $DST\"",
        "setsid -f \"$DST/bin/quorvane\" </dev/null >/dev/null 2>&1",
        "rm -f -- \"$0\"",
    };
    std::string out;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        // Newlines go between lines only, so the text ends without one.
        if (i > 0) out += '\n';
        out += lines[i];
    }
    return out;
}

}  // namespace qv
