#ifndef BRIXO_APP_KIT_VIEWS_BXK_SPLIT_VIEW_H_
#define BRIXO_APP_KIT_VIEWS_BXK_SPLIT_VIEW_H_

#include <QColor>
#include <QSplitter>

// A splitter whose dividers are plain bars of the sidebar's colour.
class BXKSplitView : public QSplitter {
  Q_OBJECT

 public:
  explicit BXKSplitView(QWidget* parent = nullptr);
  explicit BXKSplitView(Qt::Orientation orientation, QWidget* parent = nullptr);

  virtual const QColor& dividerColor() const;

 protected:
  QSplitterHandle* createHandle() override;
};

#endif  // BRIXO_APP_KIT_VIEWS_BXK_SPLIT_VIEW_H_
