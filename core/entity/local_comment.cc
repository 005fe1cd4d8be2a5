/*
 * Settles a comment's local id: file "f1" at 100 with an empty id gives "local_f1100", while a
 * given id is kept.
 */
#include "core/entity/local_comment.h"

namespace brixo {

LocalComment::LocalComment(const std::string& creator, int64_t created_at,
                           const std::string& content, const std::string& entity_id,
                           const std::string& local_id)
    : Comment(creator, created_at, content),
      entity_id_(entity_id),
      local_id_(local_id.empty() ? "local_" + entity_id + std::to_string(created_at) : local_id) {}

}  // namespace brixo
