#ifndef BRIXO_APP_FILES_FILE_LABEL_LOOK_H_
#define BRIXO_APP_FILES_FILE_LABEL_LOOK_H_

#include <QColor>

class QLabel;

// Text colours of the files screens' labels. Their forms size the fonts by
// style sheet, which would hide a palette colour.
class FileLabelLook {
 public:
  static void setTextColor(QLabel* label, const QColor& color);
};

#endif  // BRIXO_APP_FILES_FILE_LABEL_LOOK_H_
