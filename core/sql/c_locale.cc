/*
 * Creates the shared locale on the first call and never frees it.
 */
#include "core/sql/c_locale.h"

namespace sql {

locale_t CLocale() {
  static const locale_t locale = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
  return locale;
}

}  // namespace sql
