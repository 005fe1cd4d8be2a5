#ifndef BRIXO_APP_FILES_UPLOAD_FILE_SOURCE_H_
#define BRIXO_APP_FILES_UPLOAD_FILE_SOURCE_H_

#include <QIODevice>
#include <QString>
#include <functional>
#include <memory>

// How the upload road reaches an offered file. Looking at one (`examine`)
// asks only the file system's record of it, never opening it, so the GUI
// thread may do it; the file's bytes are read (`open`) on workers alone.
// Tests put in a source of their own.
class UploadFileSource {
 public:
  enum class Kind { Regular, Missing, Directory, Fifo, Socket, Device, Unreadable, Other };
  using Examine = std::function<Kind(const QString& path)>;
  using Open = std::function<std::unique_ptr<QIODevice>(const QString& path)>;

  static Kind examine(const QString& path);
  // Null when the file cannot be opened. Never on the GUI thread.
  static std::unique_ptr<QIODevice> open(const QString& path);

  // Empty functions bring the file system back.
  static void setSource(Examine examine, Open open);

  // What the file system says, whatever source is in.
  static Kind examineOnDisk(const QString& path);
  static std::unique_ptr<QIODevice> openOnDisk(const QString& path);
};

#endif  // BRIXO_APP_FILES_UPLOAD_FILE_SOURCE_H_
