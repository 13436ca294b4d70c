/*
 * Reads and writes secrets through a SecretStore, turning every failure into an absent value or a
 * silent no-op. The blocking methods call the store directly and take no turn in the queue.
 * Asynchronous writes share one WriteQueue per Keychain: each takes the turn or parks its
 * coroutine, performs its store operation, then hands the turn on. Asynchronous reads don't queue,
 * so one started while a write is pending may see the old value.
 */
#include "Platform/Core/Keychain.h"

#include <glib.h>

#include <coroutine>
#include <deque>
#include <utility>

#include "Platform/Core/Text.h"

namespace qv {

struct Keychain::WriteQueue {
    // Stays true while the turn passes from one write to the next; it falls to false only when
    // nobody waits.
    bool busy = false;
    std::deque<std::coroutine_handle<>> waiting;
};

namespace {

// Waits until no earlier write runs; the writer then holds the queue until it hands it over.
struct WriteTurn {
    Keychain::WriteQueue* queue;

    // Taking the free turn here lets the first writer go on without suspending. The flag is a
    // plain bool, so writers must not race from several threads.
    bool await_ready() const noexcept {
        if (queue->busy) return false;
        queue->busy = true;
        return true;
    }
    void await_suspend(std::coroutine_handle<> writer) { queue->waiting.push_back(writer); }
    void await_resume() const noexcept {}
};

// With A running and B and C waiting, A's end pops B but leaves `busy` set. A write D started
// before the idle callback resumes B therefore lands behind C instead of overtaking both.
void handOver(Keychain::WriteQueue& queue) {
    if (queue.waiting.empty()) {
        queue.busy = false;
        return;
    }
    std::coroutine_handle<> next = queue.waiting.front();
    queue.waiting.pop_front();
    // From the main loop, not from inside the frame of the write that just finished.
    g_idle_add_full(
        G_PRIORITY_DEFAULT,
        [](gpointer handle) -> gboolean {
            std::coroutine_handle<>::from_address(handle).resume();
            return G_SOURCE_REMOVE;
        },
        next.address(), nullptr);
}

bool storable(const std::string& value) {
    // The secret service takes a C string: a NUL would silently cut the secret short.
    return text::isValidUtf8(value) && value.find('\0') == std::string::npos;
}

Task<void> nothing() { co_return; }

// Removes the item when `value` is absent.
Task<void> writeInTurn(std::shared_ptr<SecretStore> store,
                       std::shared_ptr<Keychain::WriteQueue> queue, std::string key,
                       std::optional<std::string> value) {
    // The coroutine's own shared pointers keep store and queue alive while it is parked, even if
    // the Keychain is gone.
    WriteTurn turn{queue.get()};
    co_await turn;
    if (value) {
        Result<void> written = co_await store->write(std::move(key), std::move(*value));
        (void)written;
    } else {
        Result<void> removed = co_await store->remove(std::move(key));
        (void)removed;
    }
    handOver(*queue);
}

// The outer check covers a failed read, the inner one a missing item; both must pass before the
// text is examined.
std::optional<std::string> usable(Result<std::optional<std::string>> read) {
    if (!read || !*read || !text::isValidUtf8(**read)) {
        return std::nullopt;
    }
    return std::move(**read);
}

Task<std::optional<std::string>> readFrom(std::shared_ptr<SecretStore> store, std::string key) {
    Result<std::optional<std::string>> read = co_await store->read(std::move(key));
    co_return usable(std::move(read));
}

}  // namespace

Keychain::Keychain(std::shared_ptr<SecretStore> store)
    : store_(std::move(store)), writes_(std::make_shared<WriteQueue>()) {}

std::optional<std::string> Keychain::get(const std::string& key) const {
    return usable(store_->readSync(key));
}

void Keychain::set(const std::string& value, const std::string& key) {
    if (!storable(value)) return;
    (void)store_->writeSync(key, value);
}

void Keychain::remove(const std::string& key) { (void)store_->removeSync(key); }

Task<std::optional<std::string>> Keychain::getAsync(std::string key) const {
    return readFrom(store_, std::move(key));
}

Task<void> Keychain::setAsync(std::string value, std::string key) {
    // A rejected value gets a task that does nothing, takes no turn and leaves an earlier item in
    // place.
    if (!storable(value)) return nothing();
    return writeInTurn(store_, writes_, std::move(key), std::move(value));
}

Task<void> Keychain::removeAsync(std::string key) {
    return writeInTurn(store_, writes_, std::move(key), std::nullopt);
}

std::string Keychain::githubTokenKey(const std::optional<Uuid>& account) {
    if (!account) {
        return "github.token";
    }
    return "github." + account->str();
}

}  // namespace qv
