#ifndef BRIXO_CORE_SQL_C_LOCALE_H_
#define BRIXO_CORE_SQL_C_LOCALE_H_

#include <locale.h>

namespace sql {

// The "C" locale as an object, so numbers and dates stored as text read and
// write the same whatever locale the process runs in.
locale_t CLocale();

}  // namespace sql

#endif  // BRIXO_CORE_SQL_C_LOCALE_H_
