/*
 * Saves, looks up and lists passwords through libsecret's blocking calls, matched by service and
 * account under one schema. Strings become UTF-8 arrays that outlive the call, and the GError it
 * may set goes straight to an owner that frees it. A GError also passes through noteFailure, which
 * logs a missing Secret Service once per store. Only save returns the error's text; the other two
 * answer a failure as they answer finding nothing.
 */
#include "app/kit/SecretServiceCredentialStore.h"

#include <libsecret/secret.h>

#include <QByteArray>
#include <memory>

namespace {

struct ErrorFree {
  void operator()(GError* error) const { g_error_free(error); }
};
using Error = std::unique_ptr<GError, ErrorFree>;

struct PasswordFree {
  // secret_password_free clears the memory before it releases it, which g_free does not.
  void operator()(gchar* password) const { secret_password_free(password); }
};

struct ItemListFree {
  void operator()(GList* items) const { g_list_free_full(items, g_object_unref); }
};

struct AttributesUnref {
  void operator()(GHashTable* attributes) const { g_hash_table_unref(attributes); }
};

// Stored items are found again by these names, so changing one would leave earlier items
// unmatched.
constexpr char kServiceAttribute[] = "service";
constexpr char kAccountAttribute[] = "account";

// The static is initialized once even when several threads arrive together. Zeroing the struct
// leaves a null name after the two attributes, which ends the list.
const SecretSchema* loginSchema() {
  static const SecretSchema schema = [] {
    SecretSchema value{};
    value.name = "com.brixo.desktop.Login";
    // Without SECRET_SCHEMA_DONT_MATCH_NAME the schema name takes part in lookups, so renaming it
    // would hide stored items too.
    value.flags = SECRET_SCHEMA_NONE;
    value.attributes[0] = {kServiceAttribute, SECRET_SCHEMA_ATTRIBUTE_STRING};
    value.attributes[1] = {kAccountAttribute, SECRET_SCHEMA_ATTRIBUTE_STRING};
    return value;
  }();
  return &schema;
}

// No bus, or nobody owns the Secret Service name on it.
bool meansNoSecretService(const GError* error) {
  return error->domain == G_IO_ERROR ||
         g_error_matches(error, G_DBUS_ERROR, G_DBUS_ERROR_SERVICE_UNKNOWN) ||
         g_error_matches(error, G_DBUS_ERROR, G_DBUS_ERROR_NAME_HAS_NO_OWNER);
}

}  // namespace

std::optional<QString> SecretServiceCredentialStore::save(const QString& service,
                                                          const QString& account,
                                                          const QString& password) {
  const QByteArray serviceText = service.toUtf8();
  const QByteArray accountText = account.toUtf8();
  const QByteArray label = QStringLiteral("Brixo login %1 at %2").arg(account, service).toUtf8();
  GError* raw = nullptr;
  // An item with the same service and account is updated, not doubled. The temporary UTF-8
  // password lasts until the call returns, and the final null ends the attribute list.
  const bool stored = secret_password_store_sync(
      loginSchema(), SECRET_COLLECTION_DEFAULT, label.constData(), password.toUtf8().constData(),
      nullptr, &raw, kServiceAttribute, serviceText.constData(), kAccountAttribute,
      accountText.constData(), nullptr);
  const Error error(raw);
  if (stored) {
    return std::nullopt;
  }
  // Needs a text of its own, because an empty optional tells the caller that the save worked.
  if (!error) {
    return QStringLiteral("the keyring did not store the password");
  }
  noteFailure(meansNoSecretService(error.get()));
  return QString::fromUtf8(error->message);
}

std::optional<QString> SecretServiceCredentialStore::password(const QString& service,
                                                              const QString& account) {
  const QByteArray serviceText = service.toUtf8();
  const QByteArray accountText = account.toUtf8();
  GError* raw = nullptr;
  const std::unique_ptr<gchar, PasswordFree> found(secret_password_lookup_sync(
      loginSchema(), nullptr, &raw, kServiceAttribute, serviceText.constData(), kAccountAttribute,
      accountText.constData(), nullptr));
  const Error error(raw);
  // The lookup returns null both on failure and when nothing matches; only the error tells them
  // apart.
  if (error) {
    noteFailure(meansNoSecretService(error.get()));
    return std::nullopt;
  }
  if (!found) {
    return std::nullopt;
  }
  return QString::fromUtf8(found.get());
}

// Searching by service alone matches every account under it; without SECRET_SEARCH_ALL only one
// match would come back.
std::vector<CredentialRecord> SecretServiceCredentialStore::list(const QString& service) {
  const QByteArray serviceText = service.toUtf8();
  GError* raw = nullptr;
  // Attributes only: the secrets stay in the keyring.
  const std::unique_ptr<GList, ItemListFree> items(
      secret_password_search_sync(loginSchema(), SECRET_SEARCH_ALL, nullptr, &raw,
                                  kServiceAttribute, serviceText.constData(), nullptr));
  const Error error(raw);
  if (error) {
    noteFailure(meansNoSecretService(error.get()));
    return {};
  }
  std::vector<CredentialRecord> records;
  for (GList* node = items.get(); node != nullptr; node = node->next) {
    auto* const item = static_cast<SecretRetrievable*>(node->data);
    // The table comes with a reference to drop for each item. The account text points into it, so
    // it is converted to a QString before the table goes.
    const std::unique_ptr<GHashTable, AttributesUnref> attributes(
        secret_retrievable_get_attributes(item));
    const auto* const account =
        static_cast<const char*>(g_hash_table_lookup(attributes.get(), kAccountAttribute));
    records.push_back({QString::fromUtf8(account),
                       QDateTime::fromSecsSinceEpoch(
                           static_cast<qint64>(secret_retrievable_get_modified(item)))});
  }
  return records;
}

void SecretServiceCredentialStore::noteFailure(bool noSecretService) {
  // exchange returns the old value, so of several threads failing at once just one sees false and
  // logs. Other failures stop at the first test and leave the flag alone.
  if (noSecretService && !reportedNoSecretService_.exchange(true)) {
    qWarning("no Secret Service on the session bus: login credentials are not saved");
  }
}
