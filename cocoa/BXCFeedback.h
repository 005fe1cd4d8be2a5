/*
 * Carries the three strings of one user report, which the setters can replace at any time without
 * a check on the content. Objects come from the factory as shared pointers, so everyone holding
 * the same pointer sees a later change.
 */
#ifndef BRIXO_COCOA_BXC_FEEDBACK_H_
#define BRIXO_COCOA_BXC_FEEDBACK_H_

#include <memory>
#include <string>

// What the user reports through the chat front's feedback operations.
class BXCFeedback {
 public:
  // initWithTitle:content:path:
  static std::shared_ptr<BXCFeedback> createWithTitle(const std::string& title,
                                                      const std::string& content,
                                                      const std::string& path);

  BXCFeedback(const BXCFeedback&) = delete;
  BXCFeedback& operator=(const BXCFeedback&) = delete;

  // The returned reference shows later setter changes and must not outlive the object.
  const std::string& title() const { return title_; }
  const std::string& content() const { return content_; }
  const std::string& path() const { return path_; }
  void setTitle(const std::string& title) { title_ = title; }
  void setContent(const std::string& content) { content_ = content; }
  void setPath(const std::string& path) { path_ = path; }

 private:
  BXCFeedback(std::string title, std::string content, std::string path);

  std::string title_;
  std::string content_;
  std::string path_;
};

#endif  // BRIXO_COCOA_BXC_FEEDBACK_H_
