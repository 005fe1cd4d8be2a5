#ifndef BRIXO_TESTS_APP_SUPPORT_PORTAL_REQUESTS_H_
#define BRIXO_TESTS_APP_SUPPORT_PORTAL_REQUESTS_H_

#include <QDBusVirtualObject>
#include <QStringList>

namespace brixo::test {

// The desktop portal's request objects below its request path: each takes
// Close, as the portal documentation gives it, and the paths closed are kept.
class PortalRequests : public QDBusVirtualObject {
  Q_OBJECT

 public:
  static const QString kPath;

  QString introspect(const QString& path) const override;
  bool handleMessage(const QDBusMessage& message, const QDBusConnection& connection) override;

  const QStringList& closed() const { return closed_; }

 private:
  QStringList closed_;
};

}  // namespace brixo::test

#endif  // BRIXO_TESTS_APP_SUPPORT_PORTAL_REQUESTS_H_
