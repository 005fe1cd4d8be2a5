#include "core/sql/statement_cache.h"

#include <map>
#include <mutex>

namespace sql {
namespace {

// Each conversation and channel has tables of its own, so the texts grow with
// the account; past this many the cache starts afresh instead of growing.
constexpr size_t kMaxStatements = 256;

struct Registry {
  std::mutex mutex;
  std::map<sqlite3*, std::unique_ptr<StatementCache>> caches;
};

// Never destroyed: a database closed while the process exits still finds it.
Registry& Caches() {
  static Registry* registry = new Registry();
  return *registry;
}

bool OnlyBlanks(const char* text) {
  while (*text == ' ' || *text == '\t' || *text == '\n' || *text == '\r' || *text == ';') ++text;
  return *text == '\0';
}

}  // namespace

StatementCache& StatementCache::ForConnection(sqlite3* handle) {
  Registry& registry = Caches();
  const std::lock_guard<std::mutex> lock(registry.mutex);
  auto& cache = registry.caches[handle];
  if (!cache) cache = std::make_unique<StatementCache>(handle);
  return *cache;
}

void StatementCache::Forget(sqlite3* handle) {
  std::unique_ptr<StatementCache> gone;
  {
    Registry& registry = Caches();
    const std::lock_guard<std::mutex> lock(registry.mutex);
    const auto found = registry.caches.find(handle);
    if (found == registry.caches.end()) return;
    gone = std::move(found->second);
    registry.caches.erase(found);
  }
}

sqlite3_stmt* StatementCache::prepare(const std::string& sql, int* result) {
  *result = SQLITE_OK;
  const auto found = statements_.find(sql);
  if (found != statements_.end()) return found->second.get();
  if (statements_.size() >= kMaxStatements) statements_.clear();
  sqlite3_stmt* raw = nullptr;
  const char* tail = nullptr;
  *result = sqlite3_prepare_v3(handle_, sql.c_str(), static_cast<int>(sql.size() + 1),
                               SQLITE_PREPARE_PERSISTENT, &raw, &tail);
  Statement statement(raw);
  if (*result != SQLITE_OK) return nullptr;
  // Only the first statement of a text would run: such a text is refused whole.
  if (!statement || tail == nullptr || !OnlyBlanks(tail)) {
    *result = SQLITE_MISUSE;
    return nullptr;
  }
  return statements_.emplace(sql, std::move(statement)).first->second.get();
}

}  // namespace sql
