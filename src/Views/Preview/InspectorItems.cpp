/*
 * Defines two small GObject types that carry console lines and network requests through a
 * GListStore, with functions to make and read them. Each item owns a heap copy of its data, set
 * right after construction and freed in its finalizer, so a row can read it for as long as the
 * item is referenced. Callers outside see only GObject pointers, and bursts go into a store
 * through one batched append.
 */
#include "Views/Preview/InspectorItems.h"

#include <new>
#include <vector>

#include "Controllers/Preview/InspectorFormat.h"
#include "Platform/Core/GObjectPtr.h"

namespace qv {
namespace {

struct QvConsoleItem {
    GObject parent;
    int level;
    char* text;
};

struct QvConsoleItemClass {
    GObjectClass parent;
};

// The macro declares the init functions and defines the type getter and the parent class pointer,
// which the finalizer below needs.
G_DEFINE_TYPE(QvConsoleItem, qv_console_item, G_TYPE_OBJECT)

void qv_console_item_finalize(GObject* object) {
    g_free(reinterpret_cast<QvConsoleItem*>(object)->text);
    // Chaining up comes last, because the parent's finalizer ends the object's own clean-up and
    // the text must be freed before that.
    G_OBJECT_CLASS(qv_console_item_parent_class)->finalize(object);
}

void qv_console_item_class_init(QvConsoleItemClass* klass) {
    G_OBJECT_CLASS(klass)->finalize = qv_console_item_finalize;
}

void qv_console_item_init(QvConsoleItem* item) {
    item->level = 0;
    item->text = nullptr;
}

struct QvRequestItem {
    GObject parent;
    NetworkRequest* request;
};

struct QvRequestItemClass {
    GObjectClass parent;
};

G_DEFINE_TYPE(QvRequestItem, qv_request_item, G_TYPE_OBJECT)

void qv_request_item_finalize(GObject* object) {
    delete reinterpret_cast<QvRequestItem*>(object)->request;
    G_OBJECT_CLASS(qv_request_item_parent_class)->finalize(object);
}

void qv_request_item_class_init(QvRequestItemClass* klass) {
    G_OBJECT_CLASS(klass)->finalize = qv_request_item_finalize;
}

// GObject doesn't run C++ constructors, so the request is held by pointer and starts null;
// deleting null is harmless if an item dies before it is filled.
void qv_request_item_init(QvRequestItem* item) { item->request = nullptr; }

}  // namespace

GType consoleItemType() { return qv_console_item_get_type(); }

GObject* newConsoleItem(const ConsoleLog& log) {
    auto* item = static_cast<QvConsoleItem*>(g_object_new(qv_console_item_get_type(), nullptr));
    item->level = static_cast<int>(log.level);
    const std::string shown = inspector_format::consoleRowText(log.text);
    // The item needs its own copy, as the string is gone when this function returns.
    item->text = g_strndup(shown.data(), shown.size());
    return G_OBJECT(item);
}

ConsoleLog::Level consoleItemLevel(GObject* item) {
    return static_cast<ConsoleLog::Level>(reinterpret_cast<QvConsoleItem*>(item)->level);
}

const char* consoleItemText(GObject* item) { return reinterpret_cast<QvConsoleItem*>(item)->text; }

GType requestItemType() { return qv_request_item_get_type(); }

GObject* newRequestItem(const NetworkRequest& request) {
    auto* item = static_cast<QvRequestItem*>(g_object_new(qv_request_item_get_type(), nullptr));
    item->request = new NetworkRequest(request);
    return G_OBJECT(item);
}

// The cast is unchecked and the pointer is followed at once, so the item must come from
// newRequestItem. The reference lasts only as long as the item.
const NetworkRequest& requestItemValue(GObject* item) {
    return *reinterpret_cast<QvRequestItem*>(item)->request;
}

void appendItems(GListStore* store, std::size_t count,
                 const std::function<GObject*(std::size_t)>& make) {
    // Holds the reference from each make(i) until the splice, where the store takes its own; the
    // raw pointers beside it own nothing.
    std::vector<gobj::Ptr<GObject>> owned;
    std::vector<gpointer> items;
    owned.reserve(count);
    items.reserve(count);
    for (std::size_t i = 0; i < count; ++i) {
        owned.push_back(gobj::adopt(make(i)));
        items.push_back(owned.back().get());
    }
    g_list_store_splice(store, g_list_model_get_n_items(G_LIST_MODEL(store)), 0, items.data(),
                        static_cast<guint>(items.size()));
}

}  // namespace qv
