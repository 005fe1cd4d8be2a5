/*
 * Holds one shared item of whatever kind as plain fields, filled from the server's JSON and read
 * through const getters. Only the two Init methods start a reading; the private readers do parts
 * of it and are not complete alone. Text and comment getters return references into the entity, so
 * these must not outlive it, and a further reading may change what they refer to.
 */
#ifndef BRIXO_CORE_ENTITY_ENTITY_H_
#define BRIXO_CORE_ENTITY_ENTITY_H_

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "core/entity/comment.h"
#include "core/utils/coding_interface.h"

namespace brixo {

// A file, picture, document, snippet or mail shared in a conversation.
class Entity : public CodingInterface {
 public:
  // The server's number, passed through; kAny only asks for every kind in lists.
  enum class Type : int32_t {
    // Also the value of an entity that has not been read yet.
    kAny = 0,
    kPicture = 5,
    kFile = 6,
    kDocument = 7,
    kSnippet = 8,
  };
  // Aliases that let callers write Entity::kFile, although the scoped enum would ask for
  // Entity::Type::kFile.
  static constexpr Type kAny = Type::kAny;
  static constexpr Type kPicture = Type::kPicture;
  static constexpr Type kFile = Type::kFile;
  static constexpr Type kDocument = Type::kDocument;
  static constexpr Type kSnippet = Type::kSnippet;

  Entity() = default;

  // Appends the comments of the text to those already held.
  bool InitWithJsonOrDie(const std::string& json) override;
  // The same reading from a value already parsed.
  bool InitWithJsonValue(const Json& object);
  std::string ToJson() const override;

  // The language name of the server's snippet type number.
  static std::string SnippetTypeFromWebEnum(int32_t number);

  const std::string& id() const { return id_; }
  const std::string& name() const { return name_; }
  const std::string& creator() const { return creator_; }
  int64_t created_at() const { return created_at_; }
  Type type() const { return type_; }
  // The entity keeps ownership; a pointer taken from the list is valid only while the entity
  // lives.
  const std::vector<std::unique_ptr<Comment>>& comments() const { return comments_; }
  const std::string& title() const { return title_; }
  const std::string& public_url() const { return public_url_; }
  const std::string& version() const { return version_; }
  int64_t size() const { return size_; }
  const std::string& path() const { return path_; }
  const std::string& ext() const { return ext_; }
  const std::string& summary() const { return summary_; }
  const std::string& content() const { return content_; }
  const std::string& thumbnail() const { return thumbnail_; }
  int32_t thumb_width() const { return thumb_width_; }
  int32_t thumb_height() const { return thumb_height_; }
  const std::string& body_html() const { return body_html_; }
  const std::string& body_plain() const { return body_plain_; }
  const std::string& sender() const { return sender_; }
  const std::string& recipient() const { return recipient_; }
  // Gives the same text as sender(), since both are set from one value.
  const std::string& from() const { return from_; }
  const std::string& stripped_text() const { return stripped_text_; }
  const std::string& subject() const { return subject_; }
  const std::string& to() const { return to_; }
  const std::string& snippet_type() const { return snippet_type_; }
  int32_t duration() const { return duration_; }

 private:
  void ReadAddition(const Json& object);
  // Sets width and height together from one of the two objects, so call it with both at hand.
  void ReadThumbSize(const Json& object, const Json& addition);
  void AppendComments(const Json& object);

  std::string id_;
  std::string name_;
  std::string creator_;
  int64_t created_at_ = 0;
  Type type_ = kAny;
  // The unique pointers make an Entity impossible to copy; share it by pointer or reference.
  std::vector<std::unique_ptr<Comment>> comments_;
  std::string title_;
  std::string public_url_;
  std::string version_;
  int64_t size_ = 0;
  std::string path_;
  std::string ext_;
  std::string summary_;
  std::string content_;
  std::string thumbnail_;
  // Both sides are 0 until a reading sets them.
  int32_t thumb_width_ = 0;
  int32_t thumb_height_ = 0;
  std::string body_html_;
  std::string body_plain_;
  std::string sender_;
  std::string recipient_;
  std::string from_;
  std::string stripped_text_;
  std::string subject_;
  std::string to_;
  // Empty before the first reading. Afterwards it holds the server's own text, a name from the
  // number table or the default name, also for items that are not snippets.
  std::string snippet_type_;
  // In whole seconds, with fractions rounded up, so a clip of 0.3 seconds shows 1 and not 0.
  int32_t duration_ = 0;
};

}  // namespace brixo

#endif  // BRIXO_CORE_ENTITY_ENTITY_H_
