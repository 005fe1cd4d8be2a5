#ifndef BRIXO_APP_CAPTURE_MOUSE_EVENT_PROTOCOL_H_
#define BRIXO_APP_CAPTURE_MOUSE_EVENT_PROTOCOL_H_

class QMouseEvent;

// Receives a capture panel's mouse input. A double click arrives as a
// mouseDown whose event type is QEvent::MouseButtonDblClick.
class MouseEventProtocol {
 public:
  virtual ~MouseEventProtocol() = default;
  virtual void mouseDown(QMouseEvent& /*event*/) {}
  virtual void mouseUp(QMouseEvent& /*event*/) {}
  virtual void mouseDragged(QMouseEvent& /*event*/) {}
  virtual void mouseMoved(QMouseEvent& /*event*/) {}
};

#endif  // BRIXO_APP_CAPTURE_MOUSE_EVENT_PROTOCOL_H_
