#ifndef BRIXO_CORE_UTILS_JSON_KEYS_H_
#define BRIXO_CORE_UTILS_JSON_KEYS_H_

// Keys that several model objects read from the server's JSON, kept in one
// place so the sources can also compile together.
namespace brixo {

inline constexpr char kJsonKeyId[] = "_id";
inline constexpr char kJsonKeyUid[] = "uid";
inline constexpr char kJsonKeyType[] = "type";
inline constexpr char kJsonKeyName[] = "name";
inline constexpr char kJsonKeyDisplayName[] = "display_name";
inline constexpr char kJsonKeyAvatar[] = "avatar";
inline constexpr char kJsonKeyMobile[] = "mobile";
inline constexpr char kJsonKeyPhone[] = "phone";
inline constexpr char kJsonKeyMembers[] = "members";
inline constexpr char kJsonKeyServiceId[] = "service_id";
inline constexpr char kJsonKeyContent[] = "content";
inline constexpr char kJsonKeyAddition[] = "addition";
inline constexpr char kJsonKeyDuration[] = "duration";
inline constexpr char kJsonKeyCreatedAt[] = "created_at";
inline constexpr char kJsonKeyCreator[] = "created_by";
inline constexpr char kJsonKeyStarred[] = "starred";
inline constexpr char kJsonKeyFrom[] = "from";
inline constexpr char kJsonKeyTo[] = "to";

}  // namespace brixo

#endif  // BRIXO_CORE_UTILS_JSON_KEYS_H_
