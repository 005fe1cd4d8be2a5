#ifndef BRIXO_APP_KIT_VIEWS_BXK_SEARCH_FIELD_H_
#define BRIXO_APP_KIT_VIEWS_BXK_SEARCH_FIELD_H_

#include <QObject>
#include <QPointer>
#include <QString>
#include <QWidget>
#include <memory>
#include <type_traits>

#include "app/kit/Views/BXKSearchFieldDelegate.h"

class BXKLabel;
class QLineEdit;

// The rounded search box: a light rounded background around one frameless,
// single-line text field. Until an owner becomes its delegate it handles the
// field's edits itself, which only logs them.
class BXKSearchField : public QWidget {
  Q_OBJECT

 public:
  explicit BXKSearchField(QWidget* parent = nullptr);
  ~BXKSearchField() override;

  // From now on `owner` alone hears the field's edits, while it lives.
  template <typename Owner>
  void setDelegate(Owner* owner) {
    static_assert(std::is_base_of_v<QObject, Owner> &&
                  std::is_base_of_v<BXKSearchFieldDelegate, Owner>);
    setDelegate(owner, owner);
  }

  QString stringValue() const;
  // Shows `text` without telling anyone.
  void setStringValue(const QString& text);

  QLineEdit& searchTextField() const { return *searchTextField_; }
  const BXKLabel& placeHoldLabel() const { return *placeHoldLabel_; }

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void setDelegate(QObject* lifetime, BXKSearchFieldDelegate* delegate);
  void textEdited();

  QLineEdit* searchTextField_;
  // Made with its text but never placed in the view, so never seen.
  std::unique_ptr<BXKLabel> placeHoldLabel_;
  bool ownerTookOver_ = false;
  QPointer<QObject> delegateLifetime_;
  BXKSearchFieldDelegate* delegate_ = nullptr;
  bool editing_ = false;
};

#endif  // BRIXO_APP_KIT_VIEWS_BXK_SEARCH_FIELD_H_
