/*
 * Stores, looks up and deletes secrets through libsecret's asynchronous calls. run checks the
 * arguments, moves the reply and the texts into a heap object and starts the first call; the
 * matching finish function takes that object back, answers once and frees it. Storing takes two
 * steps, a clear of the key and then the store, and the same object travels through both. Failures
 * from the service become one of two coded rejections, so the page can tell a missing service from
 * a failing one.
 */
#include "shell/credential_store.h"

#include <libsecret/secret.h>

#include "shell/arguments.h"
#include "shell/gobject_ptr.h"

namespace ovrel::shell {

namespace {

// Items are found by the service key alone; the account names whose secret it is.
SecretSchema const* credential_schema()
{
    // Static, so the pointer handed to libsecret stays valid while calls are still running. The
    // null name ends the attribute list.
    static SecretSchema const schema = {
        "dev.ovrel.Ovrel.Credential",
        SECRET_SCHEMA_NONE,
        {
            { "service", SECRET_SCHEMA_ATTRIBUTE_STRING },
            { "account", SECRET_SCHEMA_ATTRIBUTE_STRING },
            { nullptr, SECRET_SCHEMA_ATTRIBUTE_STRING },
        },
        0, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
    };
    return &schema;
}

// libsecret's texts name the service and the failure, never the secret.
CommandAnswer failure_answer(GError const* error)
{
    // Errors from D-Bus, I/O or starting a process mean the service could not be reached; any
    // other domain means it answered with a failure. The caller must pass a non-null error.
    bool unavailable = error->domain == G_DBUS_ERROR || error->domain == G_IO_ERROR || error->domain == G_SPAWN_ERROR;
    if (unavailable)
        return reject_with_code(credential_store_unavailable, std::string("No Secret Service is available to keep credentials: ") + error->message);
    return reject_with_code(credential_store_error, std::string("The credential store failed: ") + error->message);
}

// Holds all that the two steps of a store need, because the request is only borrowed and run
// returns before the service answers. It is filled by position, so the order of the fields
// matters.
struct PendingStore {
    Reply reply;
    std::string service_key;
    std::string account;
    std::string secret;
    ~PendingStore()
    {
        // The secret leaves no copy behind in freed memory.
        std::fill(secret.begin(), secret.end(), '\0');
    }
};

void finish_store(GObject*, GAsyncResult* result, gpointer data)
{
    // Takes ownership back from the C callback, so the object is freed on every way out.
    std::unique_ptr<PendingStore> pending(static_cast<PendingStore*>(data));
    GError* raw_error = nullptr;
    secret_password_store_finish(result, &raw_error);
    GErrorPtr error(raw_error);
    pending->reply(error ? failure_answer(error.get()) : resolve_null());
}

// A key is kept under one account only: older items of the key go first.
void clear_then_store(GObject*, GAsyncResult* result, gpointer data)
{
    std::unique_ptr<PendingStore> pending(static_cast<PendingStore*>(data));
    GError* raw_error = nullptr;
    // The boolean result is left unread on purpose of flow: false without an error means there was
    // no older item, and the store goes ahead.
    secret_password_clear_finish(result, &raw_error);
    GErrorPtr error(raw_error);
    if (error) {
        pending->reply(failure_answer(error.get()));
        return;
    }
    std::string label = "Ovrel: " + pending->account + " (" + pending->service_key + ")";
    // Ownership passes to finish_store. The label is built first because it reads through the
    // smart pointer, which is null after the release.
    auto* raw = pending.release();
    secret_password_store(credential_schema(), SECRET_COLLECTION_DEFAULT, label.c_str(), raw->secret.c_str(), nullptr, finish_store, raw,
        "service", raw->service_key.c_str(), "account", raw->account.c_str(), nullptr);
}

struct PendingCall {
    Reply reply;
    std::string service_key;
};

void finish_lookup(GObject*, GAsyncResult* result, gpointer data)
{
    std::unique_ptr<PendingCall> pending(static_cast<PendingCall*>(data));
    GError* raw_error = nullptr;
    gchar* secret = secret_password_lookup_finish(result, &raw_error);
    GErrorPtr error(raw_error);
    if (error) {
        pending->reply(failure_answer(error.get()));
        return;
    }
    // No secret and no error means no item matched the key, which gets its own code instead of
    // counting as a failure.
    if (!secret) {
        pending->reply(reject_with_code("NOT_FOUND", "No credential is stored for " + pending->service_key));
        return;
    }
    nlohmann::json answer;
    // The JSON value copies the secret, so libsecret's buffer can be given back right after.
    answer["secret"] = secret;
    secret_password_free(secret);
    std::string text = answer.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
    pending->reply(resolve_with(text));
    std::fill(text.begin(), text.end(), '\0');
}

void finish_delete(GObject*, GAsyncResult* result, gpointer data)
{
    std::unique_ptr<PendingCall> pending(static_cast<PendingCall*>(data));
    GError* raw_error = nullptr;
    secret_password_clear_finish(result, &raw_error);
    GErrorPtr error(raw_error);
    // Deleting a key that has no item also resolves with null, since libsecret sets no error for
    // it.
    pending->reply(error ? failure_answer(error.get()) : resolve_null());
}

}

void CredentialStore::run(BridgeRequest const& request, Reply reply)
{
    // All three commands need the key, so it is checked before the name is looked at. The first
    // bad argument is answered at once and nothing is started.
    auto service_key = required_text(request.name, request.args, "serviceKey", max_credential_name_bytes);
    if (!service_key) {
        reply(reject_with_text(service_key.error().text));
        return;
    }

    if (request.name == "store_credential") {
        auto account = required_text(request.name, request.args, "account", max_credential_name_bytes);
        if (!account) {
            reply(reject_with_text(account.error().text));
            return;
        }
        auto secret = required_text(request.name, request.args, "secret", max_secret_bytes);
        if (!secret) {
            reply(reject_with_text(secret.error().text));
            return;
        }
        // The reply is moved away here, so it must not be called again in this function. The key
        // is read from the new object, which lives until the callback takes it.
        auto* pending = new PendingStore { std::move(reply), *service_key, *account, std::move(*secret) };
        secret_password_clear(credential_schema(), nullptr, clear_then_store, pending, "service", pending->service_key.c_str(), nullptr);
        return;
    }

    auto* pending = new PendingCall { std::move(reply), *service_key };
    // Any name other than get_credential deletes at this point. That relies on route_of, which
    // sends only the three credential names here.
    if (request.name == "get_credential")
        secret_password_lookup(credential_schema(), nullptr, finish_lookup, pending, "service", pending->service_key.c_str(), nullptr);
    else
        secret_password_clear(credential_schema(), nullptr, finish_delete, pending, "service", pending->service_key.c_str(), nullptr);
}

}
