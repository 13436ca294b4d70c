#include "Platform/Core/LoadableModule.h"

#include <elf.h>
#include <fcntl.h>
#include <gmodule.h>
#include <link.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <filesystem>

namespace qv::modules {
namespace {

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
std::optional<std::string> checkOpened(const ModuleSpec& spec, int fd, std::uint64_t size) {
    ElfW(Ehdr) header{};
    if (!readAt(fd, &header, sizeof header, 0) ||
        std::memcmp(header.e_ident, ELFMAG, SELFMAG) != 0 ||
        header.e_ident[EI_CLASS] != (__ELF_NATIVE_CLASS == 64 ? ELFCLASS64 : ELFCLASS32) ||
        header.e_type != ET_DYN || header.e_phentsize != sizeof(ElfW(Phdr))) {
        return "not a library of this system, or cut short";
    }
    const std::uint64_t tableEnd =
        header.e_phoff + std::uint64_t(header.e_phnum) * sizeof(ElfW(Phdr));
    if (header.e_phnum == 0 || tableEnd > size) return "cut short";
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
        if (segment.p_offset > size || segment.p_filesz > size - segment.p_offset) {
            return "cut short";
        }
        if (segment.p_type != PT_NOTE || segment.p_filesz > 64 * 1024) continue;
        std::vector<unsigned char> notes(segment.p_filesz);
        if (!readAt(fd, notes.data(), notes.size(), segment.p_offset)) return "cut short";
        for (std::size_t at = 0; at + sizeof(ElfW(Nhdr)) <= notes.size();) {
            ElfW(Nhdr) note{};
            std::memcpy(&note, notes.data() + at, sizeof note);
            const std::size_t name = at + sizeof note;
            const std::size_t desc = name + ((note.n_namesz + 3) & ~3u);
            const std::size_t next = desc + ((note.n_descsz + 3) & ~3u);
            if (next > notes.size() || desc + note.n_descsz > notes.size()) break;
            if (note.n_type == NT_GNU_BUILD_ID && note.n_namesz == 4 &&
                std::memcmp(notes.data() + name, "GNU", 4) == 0) {
                buildId = hex(notes.data() + desc, note.n_descsz);
            }
            at = next;
        }
    }
    if (buildId.empty() || spec.buildId == nullptr || buildId != spec.buildId) {
        return std::string("not the ") + spec.what +
               " this copy of Quorvane was built with (it may have been upgraded while Quorvane "
               "ran)";
    }
    return std::nullopt;
}

// The module at `path`, opened without blocking (a FIFO there answers at once) and checked;
// the descriptor of the very file that was checked, or why it cannot be loaded.
std::expected<int, std::string> openChecked(const ModuleSpec& spec, const std::string& path) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        const int error = errno;
        return std::unexpected(path + ": " +
                               (error == ENOENT ? std::string("no such file") : g_strerror(error)));
    }
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return std::unexpected(path + ": not a regular file");
    }
    if (auto fault = checkOpened(spec, fd, static_cast<std::uint64_t>(st.st_size))) {
        ::close(fd);
        return std::unexpected(path + ": " + *fault);
    }
    return fd;
}

}  // namespace

std::optional<std::string> check(const ModuleSpec& spec, const std::string& path) {
    auto opened = openChecked(spec, path);
    if (!opened) return opened.error();
    ::close(*opened);
    return std::nullopt;
}

std::expected<void*, std::string> openEntry(const ModuleSpec& spec, const std::string& path) {
    if (!g_module_supported()) return std::unexpected("This system cannot load modules.");
    auto opened = openChecked(spec, path);
    if (!opened) return std::unexpected(opened.error());
    // Loaded through the descriptor that was checked, so a file put at the path meanwhile is
    // never the one loaded. Lazy binding: most of a module's calls into its library are never
    // made in a session.
    const std::string checked = "/proc/self/fd/" + std::to_string(*opened);
    GModule* module = g_module_open(checked.c_str(), G_MODULE_BIND_LAZY);
    if (module == nullptr) {
        ::close(*opened);
        const char* why = g_module_error();
        return std::unexpected(why != nullptr ? path + ": " + why : path + ": cannot be loaded");
    }
    // The loader keeps the name a file was opened with for as long as the process runs (the
    // module stays, or it was loaded before and the name joins its names), and would take a later
    // module opened under the same descriptor number for it: the descriptor is never given back.
    gpointer symbol = nullptr;
    if (!g_module_symbol(module, spec.entry, &symbol) || symbol == nullptr) {
        g_module_close(module);
        return std::unexpected(path + ": not a Quorvane " + spec.what);
    }
    // What the module makes (widgets, a sound context) may outlast any owner here.
    g_module_make_resident(module);
    return symbol;
}

std::vector<std::string> candidatePaths(const ModuleSpec& spec) {
    namespace fs = std::filesystem;
    if (spec.pathVariable != nullptr) {
        if (const char* path = g_getenv(spec.pathVariable); path != nullptr) return {path};
    }
    std::error_code ec;
    const fs::path exe = fs::read_symlink("/proc/self/exe", ec);
    if (ec) return {};
    const fs::path dir = exe.parent_path();
    return {(dir / spec.fileName).string(),
            (dir / QV_MODULES_FROM_BINDIR / spec.fileName).lexically_normal().string()};
}

}  // namespace qv::modules
