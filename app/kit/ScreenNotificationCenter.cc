/*
 * The center owns its list of observers through a shared_ptr and tokens hold it weakly, so a token
 * may outlive its center. addObserver appends an entry under a fresh id and returns the token that
 * erases it again. post walks a copy of the list and checks each id against the live one just
 * before the call.
 */
#include "app/kit/ScreenNotificationCenter.h"

#include <utility>
#include <vector>

struct ScreenNotificationCenter::Registry {
  struct Entry {
    int id;
    QString name;
    // Shared, so the copy in post copies pointers, and an observer that drops its own token in
    // mid-call lives until it returns.
    std::shared_ptr<const Observer> observer;
  };
  std::vector<Entry> entries;
  // Starts at 1, which leaves 0 for an empty or moved-from token.
  int next_id = 1;

  bool contains(int id) const {
    for (const Entry& entry : entries) {
      if (entry.id == id) return true;
    }
    return false;
  }
};

ScreenNotificationCenter::Token::Token(std::weak_ptr<Registry> registry, int id)
    : registry_(std::move(registry)), id_(id) {}

ScreenNotificationCenter::Token::~Token() { reset(); }

ScreenNotificationCenter::Token::Token(Token&& other) noexcept
    : registry_(std::move(other.registry_)), id_(std::exchange(other.id_, 0)) {}

ScreenNotificationCenter::Token& ScreenNotificationCenter::Token::operator=(
    Token&& other) noexcept {
  if (this != &other) {
    reset();
    registry_ = std::move(other.registry_);
    id_ = std::exchange(other.id_, 0);
  }
  return *this;
}

void ScreenNotificationCenter::Token::reset() {
  if (const std::shared_ptr<Registry> registry = registry_.lock()) {
    std::erase_if(registry->entries,
                  [this](const Registry::Entry& entry) { return entry.id == id_; });
  }
  registry_.reset();
  id_ = 0;
}

ScreenNotificationCenter& ScreenNotificationCenter::defaultCenter() {
  static ScreenNotificationCenter center;
  return center;
}

ScreenNotificationCenter::ScreenNotificationCenter() : registry_(std::make_shared<Registry>()) {}

ScreenNotificationCenter::~ScreenNotificationCenter() = default;

ScreenNotificationCenter::Token ScreenNotificationCenter::addObserver(const QString& name,
                                                                      Observer observer) {
  const int id = registry_->next_id++;
  registry_->entries.push_back({id, name, std::make_shared<const Observer>(std::move(observer))});
  return Token(registry_, id);
}

void ScreenNotificationCenter::post(const QString& name, const QVariant& object,
                                    const QVariantMap& userInfo) {
  const Notification notification{name, object, userInfo};
  // Observers may add or remove observers; walk a copy, and skip one whose
  // token went away meanwhile.
  const std::vector<Registry::Entry> snapshot = registry_->entries;
  // Keeps the registry alive through the loop should an observer destroy the center.
  const std::shared_ptr<Registry> registry = registry_;
  for (const Registry::Entry& entry : snapshot) {
    // With A, B and C under one name, if A removes B and adds D, this post calls A and C; D waits
    // for the next one.
    if (entry.name != name || !registry->contains(entry.id)) continue;
    if (*entry.observer) (*entry.observer)(notification);
  }
}
