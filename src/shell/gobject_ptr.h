/*
 * Lets std::unique_ptr own GLib objects, memory, errors and variants, with the release function
 * that fits each. A wrapped pointer must carry a reference or allocation the holder owns, because
 * the wrapper gives it up exactly once.
 */
#pragma once

#include <memory>

#include <glib-object.h>

namespace ovrel::shell {

struct GObjectUnref {
    void operator()(gpointer object) const
    {
        if (object)
            g_object_unref(object);
    }
};

// One owned reference of a GObject.
template<typename T>
using GObjectPtr = std::unique_ptr<T, GObjectUnref>;

// Needs no null test, since g_free accepts null.
struct GFreeDeleter {
    void operator()(gpointer memory) const { g_free(memory); }
};

using GCharPtr = std::unique_ptr<char, GFreeDeleter>;

struct GErrorDeleter {
    void operator()(GError* error) const
    {
        if (error)
            g_error_free(error);
    }
};

using GErrorPtr = std::unique_ptr<GError, GErrorDeleter>;

struct GVariantUnref {
    void operator()(GVariant* variant) const
    {
        if (variant)
            g_variant_unref(variant);
    }
};

// One owned, non-floating reference of a GVariant.
using GVariantPtr = std::unique_ptr<GVariant, GVariantUnref>;

}
