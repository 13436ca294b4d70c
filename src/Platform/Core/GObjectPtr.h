#pragma once

#include <glib-object.h>

#include <memory>
#include <utility>

namespace qv::gobj {

// Owning pointer for C GObjects. adopt() takes a (transfer full) reference; retain() adds one for
// a (transfer none) pointer.
template <class T>
class Ptr {
public:
    Ptr() = default;
    Ptr(std::nullptr_t) {}
    Ptr(const Ptr& other) : p_(other.p_) {
        if (p_) g_object_ref(p_);
    }
    Ptr(Ptr&& other) noexcept : p_(std::exchange(other.p_, nullptr)) {}
    Ptr& operator=(Ptr other) noexcept {
        std::swap(p_, other.p_);
        return *this;
    }
    ~Ptr() {
        if (p_) g_object_unref(p_);
    }

    static Ptr adopt(T* p) {
        Ptr r;
        r.p_ = p;
        return r;
    }
    static Ptr retain(T* p) {
        if (p) g_object_ref(p);
        return adopt(p);
    }

    T* get() const { return p_; }
    T* operator->() const { return p_; }
    explicit operator bool() const { return p_ != nullptr; }
    T* release() { return std::exchange(p_, nullptr); }
    void reset() { *this = Ptr(); }

private:
    T* p_ = nullptr;
};

template <class T>
Ptr<T> adopt(T* p) {
    return Ptr<T>::adopt(p);
}
template <class T>
Ptr<T> retain(T* p) {
    return Ptr<T>::retain(p);
}

struct GFreeDeleter {
    void operator()(void* p) const { g_free(p); }
};
using CharPtr = std::unique_ptr<char, GFreeDeleter>;

struct ErrorDeleter {
    void operator()(GError* e) const { g_error_free(e); }
};
using ErrorPtr = std::unique_ptr<GError, ErrorDeleter>;

struct VariantDeleter {
    void operator()(GVariant* v) const { g_variant_unref(v); }
};
// Sinks a floating reference on construction through sinkVariant().
using VariantPtr = std::unique_ptr<GVariant, VariantDeleter>;
inline VariantPtr sinkVariant(GVariant* v) { return VariantPtr(v ? g_variant_ref_sink(v) : nullptr); }

struct BytesDeleter {
    void operator()(GBytes* b) const { g_bytes_unref(b); }
};
using BytesPtr = std::unique_ptr<GBytes, BytesDeleter>;

}  // namespace qv::gobj
