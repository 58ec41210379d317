/*
 * Opens the two registry stores in turn and stops at the first that fails, leaving its explanation
 * in the message.
 */
#include "uRegistryCheck.h"

#include "registry/Registry.h"

namespace {

using platform::registry::Hive;
using platform::registry::Store;

QString storeFailure(Hive hive) {
  const auto store = Store::open(hive);
  if (store) return {};
  QString text =
      QStringLiteral("The console cannot start: the registry store %1 cannot be used.\n%2")
          .arg(QString::fromUtf8(platform::registry::hiveName(hive)),
               QString::fromStdString(store.errorText()));
  if (store.error() == platform::registry::Error::Damaged)
    text += QStringLiteral("\nRestore the file from a backup.");
  return text;
}

}  // namespace

bool CheckRegistryStores(QString& message) {
  for (const Hive hive : {Hive::LocalMachine, Hive::CurrentUser}) {
    // An empty text means the store opened, so message ends up empty when both succeed.
    message = storeFailure(hive);
    if (!message.isEmpty()) return false;
  }
  return true;
}
