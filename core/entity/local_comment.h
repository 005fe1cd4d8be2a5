#ifndef BRIXO_CORE_ENTITY_LOCAL_COMMENT_H_
#define BRIXO_CORE_ENTITY_LOCAL_COMMENT_H_

#include <cstdint>
#include <string>

#include "core/entity/comment.h"

namespace brixo {

// A comment written here that the server has not accepted yet.
class LocalComment : public Comment {
 public:
  // An empty local id becomes "local_" + entity id + created at.
  LocalComment(const std::string& creator, int64_t created_at, const std::string& content,
               const std::string& entity_id, const std::string& local_id);

  const std::string& entity_id() const { return entity_id_; }
  const std::string& local_id() const { return local_id_; }

 private:
  std::string entity_id_;
  std::string local_id_;
};

}  // namespace brixo

#endif  // BRIXO_CORE_ENTITY_LOCAL_COMMENT_H_
