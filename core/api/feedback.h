/*
 * Holds the title, content and path of a feedback report as strings that start out empty. Init
 * replaces the first two and set_path the third, in either order.
 */
#ifndef BRIXO_CORE_API_FEEDBACK_H_
#define BRIXO_CORE_API_FEEDBACK_H_

#include <string>

namespace brixo {

// A feedback report as the feedback endpoints send it.
class Feedback {
 public:
  Feedback() = default;
  Feedback(const Feedback&) = default;
  Feedback& operator=(const Feedback&) = default;
  virtual ~Feedback() = default;

  void Init(const std::string& title, const std::string& content);

  // The getters return references into the object, valid no longer than it lives.
  const std::string& title() const { return title_; }
  const std::string& content() const { return content_; }
  const std::string& path() const { return path_; }
  void set_path(const std::string& path) { path_ = path; }

 private:
  std::string title_;
  std::string content_;
  std::string path_;
};

}  // namespace brixo

#endif  // BRIXO_CORE_API_FEEDBACK_H_
