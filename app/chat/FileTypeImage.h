#ifndef BRIXO_APP_CHAT_FILE_TYPE_IMAGE_H_
#define BRIXO_APP_CHAT_FILE_TYPE_IMAGE_H_

#include <QPixmap>
#include <QString>

// The kind icon of a file: "file_type_<ext>", else "file_type_<extension of
// the name>", else "file_type_default". Extensions keep their case.
class FileTypeImage {
 public:
  static QString nameForFile(const QString& ext, const QString& fileName);
  static QPixmap imageForFile(const QString& ext, const QString& fileName);
};

#endif  // BRIXO_APP_CHAT_FILE_TYPE_IMAGE_H_
