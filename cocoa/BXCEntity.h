/*
 * Declares a shared, mutable record of one entity, held as plain values so that it outlives the
 * core object it came from. Objects come only from the static factories and are passed around by
 * shared_ptr. Most accessors read or write one member of the private Fields struct; version and
 * comments sit beside it because they are converted on the way in, not copied. Numbers are stored
 * signed and handed out as unsigned or double, so the getters and setters carry the conversions.
 * There is no locking, so concurrent use needs care from the caller.
 */
#ifndef BRIXO_COCOA_BXC_ENTITY_H_
#define BRIXO_COCOA_BXC_ENTITY_H_

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/entity/entity.h"

// Forward declarations are enough, as both types appear here only inside shared_ptr.
class BXCComment;
class BXCUser;

// The server's kind of file; any other number is carried unchanged.
using BXCEntityType = brixo::Entity::Type;
// Doubles as the type of an entity on which none has been set.
inline constexpr BXCEntityType BXCEntityTypeAll = BXCEntityType::kAny;
inline constexpr BXCEntityType BXCEntityTypePicture = BXCEntityType::kPicture;
inline constexpr BXCEntityType BXCEntityTypeFile = BXCEntityType::kFile;
inline constexpr BXCEntityType BXCEntityTypeDocument = BXCEntityType::kDocument;
inline constexpr BXCEntityType BXCEntityTypeSnippet = BXCEntityType::kSnippet;

// One file, picture, document, snippet or mail. A value: changing it changes
// only this object.
class BXCEntity {
 public:
  using Comments = std::vector<std::shared_ptr<BXCComment>>;

  // init
  static std::shared_ptr<BXCEntity> create();
  // initWithEntityID:name:createdAt:creatorUID:entityType:
  static std::shared_ptr<BXCEntity> createWithEntityID(const std::string& entityID,
                                                       const std::string& name, double createdAt,
                                                       const std::string& creatorUID,
                                                       BXCEntityType entityType);
  // entityWithCoreEntity: an empty name becomes the title; the version text
  // becomes a number.
  static std::shared_ptr<BXCEntity> entityWithCoreEntity(const brixo::Entity& entity);

  // Not copyable, so every holder of the pointer sees the same object and its later changes.
  BXCEntity(const BXCEntity&) = delete;
  BXCEntity& operator=(const BXCEntity&) = delete;

  // Text getters return copies, which stay valid after a later setter call or after the entity is
  // gone.
  std::string entityID() const { return fields_.entityID; }
  std::string name() const { return fields_.name; }
  // Whole seconds since 1970.
  double createdAt() const { return static_cast<double>(fields_.createdAt); }
  std::string creatorUID() const { return fields_.creatorUID; }
  BXCEntityType type() const { return fields_.type; }
  std::string publicURL() const { return fields_.publicURL; }
  std::string path() const { return fields_.path; }
  std::string ext() const { return fields_.ext; }
  // Undoes the cast in setSize, so a size set there reads back unchanged.
  uint64_t size() const { return static_cast<uint64_t>(fields_.size); }
  std::string summary() const { return fields_.summary; }
  std::string content() const { return fields_.content; }
  std::string thumb() const { return fields_.thumb; }
  // Widened with its sign before the cast: a stored -1 reads as 18446744073709551615, not
  // 4294967295. thumbHeight does the same.
  uint64_t thumbWidth() const { return static_cast<uint64_t>(int64_t{fields_.thumbWidth}); }
  uint64_t thumbHeight() const { return static_cast<uint64_t>(int64_t{fields_.thumbHeight}); }
  std::string bodyHTML() const { return fields_.bodyHTML; }
  std::string bodyPlain() const { return fields_.bodyPlain; }
  std::string from() const { return fields_.from; }
  std::string recipient() const { return fields_.recipient; }
  std::string to() const { return fields_.to; }
  std::string subject() const { return fields_.subject; }
  std::string strippedText() const { return fields_.strippedText; }
  std::string snippetType() const { return fields_.snippetType; }
  // Whole seconds, rounded up when read from the server.
  double duration() const { return static_cast<double>(fields_.duration); }
  // 0 means either that none was set or that the server's text held no positive number.
  uint64_t version() const { return version_; }
  // A reference into this object, unlike the text getters: it must not be used after the entity is
  // destroyed, and setComments changes what it shows.
  const Comments& comments() const { return comments_; }
  // Looked up in the user cache on every call, null when not cached; what
  // setCreator stored is not consulted.
  std::shared_ptr<BXCUser> creator() const;

  // Nil keeps the old value.
  void setEntityID(const std::optional<std::string>& entityID);
  // Absent and empty differ here and in setCreatorUID as well: absent leaves the field alone,
  // empty clears it.
  void setName(const std::optional<std::string>& name);
  void setCreatorUID(const std::optional<std::string>& creatorUID);
  // Cut to whole seconds.
  void setCreatedAt(double createdAt);
  void setType(BXCEntityType type) { fields_.type = type; }
  // From here on the text setters take a plain string, so there is no way to say "keep"; an empty
  // string clears the field.
  void setPublicURL(const std::string& publicURL) { fields_.publicURL = publicURL; }
  void setPath(const std::string& path) { fields_.path = path; }
  void setExt(const std::string& ext) { fields_.ext = ext; }
  void setSize(uint64_t size) { fields_.size = static_cast<int64_t>(size); }
  void setSummary(const std::string& summary) { fields_.summary = summary; }
  void setContent(const std::string& content) { fields_.content = content; }
  void setThumb(const std::string& thumb) { fields_.thumb = thumb; }
  // Takes 64 bits but stores 32, so a value outside the int32_t range does not read back as given.
  void setThumbWidth(uint64_t thumbWidth);
  void setThumbHeight(uint64_t thumbHeight);
  void setBodyHTML(const std::string& bodyHTML) { fields_.bodyHTML = bodyHTML; }
  void setBodyPlain(const std::string& bodyPlain) { fields_.bodyPlain = bodyPlain; }
  void setFrom(const std::string& from) { fields_.from = from; }
  void setRecipient(const std::string& recipient) { fields_.recipient = recipient; }
  void setTo(const std::string& to) { fields_.to = to; }
  void setSubject(const std::string& subject) { fields_.subject = subject; }
  void setStrippedText(const std::string& strippedText) { fields_.strippedText = strippedText; }
  void setSnippetType(const std::string& snippetType) { fields_.snippetType = snippetType; }
  void setDuration(uint64_t duration);
  void setVersion(uint64_t version) { version_ = version; }
  // Replaces the whole list and does not merge; the comment objects themselves stay shared with
  // the caller.
  void setComments(Comments comments);
  void setCreator(std::shared_ptr<BXCUser> creator);

 private:
  // The core entity has no setters, so the wrapper keeps the values it copies.
  struct Fields {
    std::string entityID;
    std::string name;
    // Whole seconds, signed, so times before 1970 can be held.
    int64_t createdAt = 0;
    std::string creatorUID;
    BXCEntityType type = BXCEntityTypeAll;
    std::string publicURL;
    std::string path;
    std::string ext;
    int64_t size = 0;
    std::string summary;
    std::string content;
    std::string thumb;
    // The pixel sizes and the duration are 32 bits wide, while their accessors work with wider
    // types.
    int32_t thumbWidth = 0;
    int32_t thumbHeight = 0;
    std::string bodyHTML;
    std::string bodyPlain;
    std::string from;
    std::string recipient;
    std::string to;
    std::string subject;
    std::string strippedText;
    std::string snippetType;
    int32_t duration = 0;
  };

  // Private, so an entity cannot be made on the stack or without a shared_ptr owner.
  BXCEntity() = default;

  Fields fields_;
  // Kept as a number, outside the struct, because the core entity holds it as text.
  uint64_t version_ = 0;
  Comments comments_;
  std::shared_ptr<BXCUser> creator_;
};

#endif  // BRIXO_COCOA_BXC_ENTITY_H_
