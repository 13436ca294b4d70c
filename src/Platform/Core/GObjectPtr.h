#pragma once

#include <glib-object.h>

#include <memory>
#include <string>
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

// Owns a C value that is freed by one function (g_free, g_date_time_unref, cairo_destroy...), for
// the types that are not GObjects. Null is never passed to the free function.
template <auto Free>
struct FreeWith {
    template <class T>
    void operator()(T* p) const {
        Free(p);
    }
};
template <class T, auto Free>
using Owned = std::unique_ptr<T, FreeWith<Free>>;

template <auto Free, class T>
Owned<T, Free> own(T* p) {
    return Owned<T, Free>(p);
}

using CharPtr = Owned<char, g_free>;
using StrvPtr = Owned<char*, g_strfreev>;
using ErrorPtr = Owned<GError, g_error_free>;
using BytesPtr = Owned<GBytes, g_bytes_unref>;
using DateTimePtr = Owned<GDateTime, g_date_time_unref>;
using TimeZonePtr = Owned<GTimeZone, g_time_zone_unref>;
using UriPtr = Owned<GUri, g_uri_unref>;
using RegexPtr = Owned<GRegex, g_regex_unref>;
using MatchInfoPtr = Owned<GMatchInfo, g_match_info_free>;
using ChecksumPtr = Owned<GChecksum, g_checksum_free>;

// Copies a (transfer full) string and frees it; null reads as empty.
inline std::string takeString(char* p) {
    CharPtr owned(p);
    return owned ? std::string(owned.get()) : std::string();
}

// Sinks a floating reference on construction through sinkVariant().
using VariantPtr = Owned<GVariant, g_variant_unref>;
inline VariantPtr sinkVariant(GVariant* v) {
    return VariantPtr(v ? g_variant_ref_sink(v) : nullptr);
}

// For an out-parameter: `gobj::OutError error; f(..., error.out()); if (error) ...`. The error is
// freed with the holder.
class OutError {
public:
    GError** out() { return &error_; }
    GError* get() const { return error_; }
    GError* operator->() const { return error_; }
    explicit operator bool() const { return error_ != nullptr; }
    OutError() = default;
    OutError(const OutError&) = delete;
    OutError& operator=(const OutError&) = delete;
    ~OutError() {
        if (error_) g_error_free(error_);
    }

private:
    GError* error_ = nullptr;
};

}  // namespace qv::gobj
