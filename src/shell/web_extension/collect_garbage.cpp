// Loaded by the web process: gives the application's page one function,
// window.__ovrelCollectGarbage(), that has the engine collect garbage now.
//
// An idle page allocates nothing, so the engine never starts a collection of
// its own, and the messages of a closed tab stay in memory as garbage until the
// page next allocates. The page calls this once, when idle, after it has
// dropped many messages.

#include <dlfcn.h>

#include <string_view>

#include <JavaScriptCore/JavaScript.h>
#include <webkit2/webkit-web-extension.h>

#include "shell/app_context.h"

namespace {

// A collection call of the C API. The one used, JSSynchronousGarbageCollectForDebugging,
// is exported by libjavascriptcoregtk but declared in none of its public headers,
// so its type is spelled here: it runs a full collection before it returns. The
// public JSGarbageCollect only reports the heap as abandoned, which hastens the
// next collection but starts none on a page that allocates nothing (none came
// within 60 s of closing two full tabs).
using Collection = void (*)(JSContextRef);

// Looked up at run time, so a WebKit build without it still loads this
// extension and falls back to the public call.
Collection resolve_collection()
{
    if (void* symbol = dlsym(RTLD_DEFAULT, "JSSynchronousGarbageCollectForDebugging"))
        return reinterpret_cast<Collection>(symbol);
    return JSGarbageCollect;
}

Collection collection = nullptr;

// Takes no arguments and reads none of those passed.
JSValueRef collect_garbage(JSContextRef context, JSObjectRef, JSObjectRef, size_t, JSValueRef const[], JSValueRef*)
{
    collection(context);
    return JSValueMakeUndefined(context);
}

bool is_application_page(WebKitFrame* frame)
{
    if (!webkit_frame_is_main_frame(frame))
        return false;
    char const* uri = webkit_frame_get_uri(frame);
    if (!uri)
        return false;
    std::string_view address(uri);
    std::string_view origin = ovrel::shell::app_origin;
    return address.starts_with(origin) && address.size() > origin.size() && address[origin.size()] == '/';
}

void on_window_object_cleared(WebKitScriptWorld* world, WebKitWebPage*, WebKitFrame* frame, gpointer)
{
    if (!is_application_page(frame))
        return;
    // The C API's collection calls take a JSContextRef, which only this
    // (deprecated) accessor hands out; the JSCContext of its successor has none.
    G_GNUC_BEGIN_IGNORE_DEPRECATIONS
    JSGlobalContextRef context = webkit_frame_get_javascript_context_for_script_world(frame, world);
    G_GNUC_END_IGNORE_DEPRECATIONS
    JSStringRef name = JSStringCreateWithUTF8CString("__ovrelCollectGarbage");
    JSObjectRef function = JSObjectMakeFunctionWithCallback(context, name, collect_garbage);
    JSObjectSetProperty(context, JSContextGetGlobalObject(context), name, function,
        kJSPropertyAttributeReadOnly | kJSPropertyAttributeDontDelete | kJSPropertyAttributeDontEnum, nullptr);
    JSStringRelease(name);
}

}

extern "C" G_MODULE_EXPORT void webkit_web_extension_initialize(WebKitWebExtension*)
{
    collection = resolve_collection();
    g_signal_connect(webkit_script_world_get_default(), "window-object-cleared", G_CALLBACK(on_window_object_cleared), nullptr);
}
