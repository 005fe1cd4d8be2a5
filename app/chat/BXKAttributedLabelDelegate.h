#ifndef BRIXO_APP_CHAT_BXK_ATTRIBUTED_LABEL_DELEGATE_H_
#define BRIXO_APP_CHAT_BXK_ATTRIBUTED_LABEL_DELEGATE_H_

#include <QPointF>

class BXKAttributedLabel;

// Hears of clicks on a label's action links.
class BXKAttributedLabelDelegate {
 public:
  virtual ~BXKAttributedLabelDelegate() = default;

  // attributedLabelDidSelectActionLink:atPoint: (the point in the label's coordinates)
  virtual void attributedLabelDidSelectActionLink(BXKAttributedLabel& /*label*/,
                                                  const QPointF& /*point*/) {}
};

#endif  // BRIXO_APP_CHAT_BXK_ATTRIBUTED_LABEL_DELEGATE_H_
