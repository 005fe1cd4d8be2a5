#ifndef BRIXO_CORE_NETWORK_FILE_BOX_FORM_H_
#define BRIXO_CORE_NETWORK_FILE_BOX_FORM_H_

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "core/network/file_identity.h"

namespace brixo {

class HttpRequest;

// The file box's multipart form: the file part, then a "name" part. Each
// form has a boundary of its own, drawn at random, so that no file or text
// can end a part early. The part's file name, a header parameter, loses its
// folders and keeps to one line with its quotes closed; the "name" part
// carries its text as given, byte for byte.
class FileBoxForm {
 public:
  FileBoxForm(const std::string& file_name, const std::string& content_type,
              const std::string& name);

  const std::string& boundary() const { return boundary_; }
  // The request's content type, naming the boundary.
  std::string ContentType() const;
  // The whole form around `file`.
  std::vector<uint8_t> Around(const std::vector<uint8_t>& file) const;
  // The form around the file at `path`, which is opened and read only as the
  // request goes out; "Content-Length" is set then too. `offered`, when
  // given, is what the file must still be.
  void SetAroundFile(HttpRequest* request, const std::string& path,
                     std::optional<FileIdentity> offered) const;

  // 22 random characters of 62 after ten dashes: a boundary for one form.
  static std::string NewBoundary();
  // `name` without its folders; "file" when nothing else is left.
  static std::string BaseName(const std::string& name);
  // `text` with '"', CR and LF written as %22, %0D and %0A.
  static std::string Escaped(const std::string& text);

 private:
  std::vector<uint8_t> Head() const;
  void AppendTail(std::vector<uint8_t>* body) const;

  std::string boundary_;
  std::string file_name_;
  std::string content_type_;
  std::string name_;
};

}  // namespace brixo

#endif  // BRIXO_CORE_NETWORK_FILE_BOX_FORM_H_
