#ifndef BRIXO_APP_CHAT_CHAT_ARRIVAL_ANNOUNCEMENT_H_
#define BRIXO_APP_CHAT_CHAT_ARRIVAL_ANNOUNCEMENT_H_

#include <QPointer>
#include <QString>
#include <QTimer>
#include <chrono>
#include <functional>
#include <optional>

class BXKAnnouncementView;
class QWidget;

// Tells a screen reader of messages arriving in the open conversation: one
// announcement for a burst, once no message has come for `quiet`, reading the
// newest row as it is drawn (with how many came, when more than one did).
class ChatArrivalAnnouncement {
 public:
  static constexpr std::chrono::milliseconds kQuiet{300};

  // The newest row's spoken text; none while its row is still to be made.
  using NewestRowText = std::function<std::optional<QString>()>;

  ChatArrivalAnnouncement(QWidget& host, NewestRowText newestRowText,
                          std::chrono::milliseconds quiet = kQuiet);
  ChatArrivalAnnouncement(const ChatArrivalAnnouncement&) = delete;
  ChatArrivalAnnouncement& operator=(const ChatArrivalAnnouncement&) = delete;

  void messageArrived();
  // Forgets a burst not yet told: the conversation changed.
  void reset();
  BXKAnnouncementView* view() const;

 private:
  void tell();

  QPointer<BXKAnnouncementView> view_;
  const NewestRowText newestRowText_;
  QTimer quiet_;
  int arrived_ = 0;
};

#endif  // BRIXO_APP_CHAT_CHAT_ARRIVAL_ANNOUNCEMENT_H_
