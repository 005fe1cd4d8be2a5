#ifndef BRIXO_COCOA_BXC_COMMENT_H_
#define BRIXO_COCOA_BXC_COMMENT_H_

#include <memory>
#include <string>

#include "core/entity/comment.h"

class BXCUser;

// One comment on a file, as the server or the local queue has it.
class BXCComment {
 public:
  // init
  static std::shared_ptr<BXCComment> create();
  // initWithContent:creatorUID:createdAt: (the time cut to whole seconds)
  static std::shared_ptr<BXCComment> createWithContent(const std::string& content,
                                                       const std::string& creatorUID,
                                                       double createdAt);
  // commentWithCoreComment: a queued comment converts the same way.
  static std::shared_ptr<BXCComment> commentWithCoreComment(const brixo::Comment& comment);

  BXCComment(const BXCComment&) = delete;
  BXCComment& operator=(const BXCComment&) = delete;

  std::string content() const { return comment_.content(); }
  std::string creatorUID() const { return comment_.creator(); }
  // Whole seconds since 1970.
  double createdAt() const { return static_cast<double>(comment_.created_at()); }
  // Looked up in the user cache on every call; null when not cached.
  std::shared_ptr<BXCUser> creator() const;

  void setContent(const std::string& content);
  void setCreatorUID(const std::string& creatorUID);
  // Cut to whole seconds.
  void setCreatedAt(double createdAt);

 private:
  BXCComment() = default;

  // The core comment has no setters: a change builds a new one.
  brixo::Comment comment_;
};

#endif  // BRIXO_COCOA_BXC_COMMENT_H_
