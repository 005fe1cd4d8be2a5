/*
 * Builds the feedback object and hands it out through a shared pointer.
 */
#include "cocoa/BXCFeedback.h"

#include <utility>

BXCFeedback::BXCFeedback(std::string title, std::string content, std::string path)
    : title_(std::move(title)), content_(std::move(content)), path_(std::move(path)) {}

std::shared_ptr<BXCFeedback> BXCFeedback::createWithTitle(const std::string& title,
                                                          const std::string& content,
                                                          const std::string& path) {
  // Plain new is used because std::make_shared cannot reach the private constructor.
  return std::shared_ptr<BXCFeedback>(new BXCFeedback(title, content, path));
}
