#ifndef BRIXO_COCOA_BXC_TYPES_H_
#define BRIXO_COCOA_BXC_TYPES_H_

// The shared vocabulary of the object API.
//
// - Classes live in the global namespace; listener classes that carry core
//   events to delegates live in `brixoios`.
// - Objects are held through std::shared_ptr; an `init...` selector is a
//   static `create...` factory, a class factory keeps its name
//   (`userWithCoreUser`). A wrapper owns its core copy through
//   std::unique_ptr and is not copyable. A method is named after its
//   selector's first keyword, with the full selector in a comment above it.
// - A delegate protocol is a class whose virtual methods all have empty
//   bodies; registrations are a BXCDelegateSet (or a BXCDelegateList).
// - A value that may be nil is std::optional (a nil text argument that only
//   means "empty" is passed as ""); a nil object is a null shared_ptr.
// - NSUInteger is uint64_t, NSInteger int64_t, BOOL bool, CGFloat and
//   NSTimeInterval double, NSSize BXCSize, NSData std::vector<uint8_t>, an
//   array of strings std::vector<std::string>. Object arguments are const
//   references; results are new shared objects.
// - Callbacks are std::function; an empty one is not called, and exactly one
//   of success and failure runs, once.

#include <algorithm>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "core/chat/message_kinds.h"
#include "core/utils/check.h"
#include "core/utils/listener_list.h"

struct BXCError {
  std::string domain;
  int64_t code = 0;
  std::string localizedDescription;

  bool operator==(const BXCError&) const = default;
};

using BXCSuccessBlock = std::function<void()>;
using BXCFailureBlock = std::function<void(const BXCError& error)>;

// Runs a callback unless it is empty.
template <typename Block, typename... Args>
void BXCInvoke(const Block& block, Args&&... args) {
  if (block) block(std::forward<Args>(args)...);
}

// The kind of a conversation.
using BXCChannelType = brixo::ChannelType;
// A list row that is no conversation.
inline constexpr BXCChannelType BXCChannelTypeNone = BXCChannelType::kNone;
// A public channel or a private group.
inline constexpr BXCChannelType BXCChannelTypeChannel = BXCChannelType::kChannel;
inline constexpr BXCChannelType BXCChannelTypeIM = BXCChannelType::kIM;

// The conversation a number kept outside names: a channel (1) or a direct
// message (2); any other number names none.
constexpr std::optional<BXCChannelType> BXCConversationTypeFromNumber(uint64_t number) {
  if (number == static_cast<uint64_t>(brixo::WireNumber(BXCChannelTypeChannel)))
    return BXCChannelTypeChannel;
  if (number == static_cast<uint64_t>(brixo::WireNumber(BXCChannelTypeIM))) return BXCChannelTypeIM;
  return std::nullopt;
}

struct BXCSize {
  double width = 0;
  double height = 0;
};

// A double stored as an integer: cut toward zero; NaN and values outside the
// 64-bit range give 0.
inline int64_t BXCTruncatedInt64(double value) {
  constexpr double kLimit = 9223372036854775808.0;  // 2^63
  if (!(value >= -kLimit && value < kLimit)) return 0;
  return static_cast<int64_t>(value);
}

// The same, keeping the low 32 bits (for 32-bit fields).
inline uint32_t BXCTruncatedLow32(double value) {
  return static_cast<uint32_t>(BXCTruncatedInt64(value));
}

// The low 32 bits of an unsigned number, for a signed 32-bit core field.
inline int32_t BXCLowInt32(uint64_t value) {
  return static_cast<int32_t>(static_cast<uint32_t>(value));
}

// Delegates held strongly in insertion order. A delegate may add or remove
// delegates (or another thread may) while it is being called; once remove
// returns, the delegate is not called again.
template <typename Delegate, bool kKeepsDuplicates>
class BXCDelegateCollection {
 public:
  using Pointer = std::shared_ptr<Delegate>;

  // A null delegate is ignored; so is a second add of the same object unless
  // duplicates are kept.
  void add(Pointer delegate) {
    if (!delegate) return;
    if (kKeepsDuplicates) {
      delegates_.Add(std::move(delegate));
    } else {
      delegates_.AddOnce(std::move(delegate));
    }
  }

  // Takes out every entry that is this very object.
  void remove(const Delegate* delegate) { delegates_.RemoveAll(delegate); }
  void remove(const Pointer& delegate) { remove(delegate.get()); }

  bool contains(const Delegate* delegate) const { return delegates_.Contains(delegate); }
  size_t size() const { return delegates_.size(); }
  std::vector<Pointer> snapshot() const { return delegates_.Snapshot(); }

  template <typename Visit>
  void forEach(Visit&& visit) const {
    delegates_.ForEach(std::forward<Visit>(visit));
  }

 private:
  brixo::ListenerList<Pointer> delegates_;
};

// A delegate registration: each object once.
template <typename Delegate>
using BXCDelegateSet = BXCDelegateCollection<Delegate, false>;

// A delegate list: an object added twice is called twice; removing it drops
// every entry.
template <typename Delegate>
using BXCDelegateList = BXCDelegateCollection<Delegate, true>;

// ---- Developer log, texts and stops

// Writes "<function> [Line <line>] " and the formatted text to the core's
// diagnostics, which stay silent unless asked for.
void BXCLogLine(const char* function, int line, const char* format, ...)
    __attribute__((format(printf, 3, 4)));
#define BXC_LOG(...) BXCLogLine(__func__, __LINE__, __VA_ARGS__)

// The app's text for a key; the key itself until a lookup is installed.
using BXCLocalizedStringLookup = std::function<std::string(const std::string& key)>;
std::string BXCLocalizedString(const std::string& key);
// The text for `key` with "%1", "%2", ... replaced by the arguments in order.
std::string BXCFormatLocalizedString(const std::string& key, const std::vector<std::string>& args);
// Installs `lookup` (an empty one restores the default); returns the previous one.
BXCLocalizedStringLookup BXCSetLocalizedStringLookup(BXCLocalizedStringLookup lookup);

// What happens after a failed BXC_CHECK: the process aborts unless a handler
// is installed. A handler must not return (tests throw); if it does, the
// process aborts all the same.
using BXCStopHandler = std::function<void(const brixo::CheckFailure& failure)>;
BXCStopHandler BXCSetStopHandler(BXCStopHandler handler);
[[noreturn]] void BXCStop(const brixo::CheckFailure& failure);

// A condition the caller cannot go on without: reported through the core's
// check facility with `text`, then the process stops.
#define BXC_CHECK(cond, text)                                                      \
  do {                                                                             \
    if (!(cond)) BXCStop(brixo::CheckFailure{__func__, __FILE__, __LINE__, text}); \
  } while (false)

#endif  // BRIXO_COCOA_BXC_TYPES_H_
