#ifndef BRIXO_APP_KIT_SCREEN_NOTIFICATION_CENTER_H_
#define BRIXO_APP_KIT_SCREEN_NOTIFICATION_CENTER_H_

#include <QString>
#include <QVariant>
#include <QVariantMap>
#include <functional>
#include <memory>

#include "app/kit/Notification.h"

// Screens that do not hold each other talk through named notifications.
// Observers run at once, on the posting thread (the GUI thread), in the order
// they were added.
class ScreenNotificationCenter {
  struct Registry;

 public:
  using Observer = std::function<void(const Notification&)>;

  // Unregisters its observer when destroyed, even in the middle of a post.
  class Token {
   public:
    Token() = default;
    ~Token();
    Token(Token&& other) noexcept;
    Token& operator=(Token&& other) noexcept;
    Token(const Token&) = delete;
    Token& operator=(const Token&) = delete;

   private:
    friend class ScreenNotificationCenter;
    Token(std::weak_ptr<Registry> registry, int id);
    void reset();

    std::weak_ptr<Registry> registry_;
    int id_ = 0;
  };

  static ScreenNotificationCenter& defaultCenter();

  ScreenNotificationCenter();
  ~ScreenNotificationCenter();
  ScreenNotificationCenter(const ScreenNotificationCenter&) = delete;
  ScreenNotificationCenter& operator=(const ScreenNotificationCenter&) = delete;

  [[nodiscard]] Token addObserver(const QString& name, Observer observer);
  void post(const QString& name, const QVariant& object = {}, const QVariantMap& userInfo = {});

 private:
  std::shared_ptr<Registry> registry_;
};

#endif  // BRIXO_APP_KIT_SCREEN_NOTIFICATION_CENTER_H_
