/*
 * Sets a report's title and content together, leaving its path alone.
 */
#include "core/api/feedback.h"

namespace brixo {

void Feedback::Init(const std::string& title, const std::string& content) {
  title_ = title;
  content_ = content;
}

}  // namespace brixo
