#ifndef BRIXO_APP_KIT_VIEWS_BXK_SPLIT_VIEW_HANDLE_H_
#define BRIXO_APP_KIT_VIEWS_BXK_SPLIT_VIEW_HANDLE_H_

#include <QSplitterHandle>

class BXKSplitView;

// A divider of a BXKSplitView: a bar of the split view's divider colour.
class BXKSplitViewHandle : public QSplitterHandle {
  Q_OBJECT

 public:
  BXKSplitViewHandle(Qt::Orientation orientation, BXKSplitView* splitView);

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  const BXKSplitView* splitView_;
};

#endif  // BRIXO_APP_KIT_VIEWS_BXK_SPLIT_VIEW_HANDLE_H_
