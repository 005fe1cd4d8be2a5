#ifndef BRIXO_APP_KIT_UNSEEN_NEWS_H_
#define BRIXO_APP_KIT_UNSEEN_NEWS_H_

class QWidget;

// Keeps what assistive technology is told to what it can read. News of a
// widget that is not shown (a row made or kept off screen, a label laid out
// before it has a place) is dropped: a screen reader reads a widget as it
// shows. While an `UnseenNews` of a view lives, the showing and hiding of
// the widgets inside the view are dropped too: a table putting rows in and
// out of sight as it scrolls or grows, one row a message in a burst.
class UnseenNews {
 public:
  explicit UnseenNews(const QWidget& view);
  ~UnseenNews();
  UnseenNews(const UnseenNews&) = delete;
  UnseenNews& operator=(const UnseenNews&) = delete;

  // Puts the filter before the platform's bridge; once is enough.
  static void install();
};

#endif  // BRIXO_APP_KIT_UNSEEN_NEWS_H_
