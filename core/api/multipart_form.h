#ifndef BRIXO_CORE_API_MULTIPART_FORM_H_
#define BRIXO_CORE_API_MULTIPART_FORM_H_

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace brixo {

// A multipart/form-data body for the file box, built in memory in one piece.
// The boundary is drawn at random when the body is made, and drawn again
// should any value hold it, so no text or file can end a part early. Values
// go in as they are; texts written into part heads are kept to one line.
class MultipartForm {
 public:
  void AddText(std::string_view name, std::string_view value);
  void AddFile(std::string_view name, std::string_view file_name, std::string_view content_type,
               const std::vector<uint8_t>& bytes);
  // The body with its closing delimiter; the form is left empty and
  // boundary() names the boundary the body used.
  std::vector<uint8_t> Finish();
  const std::string& boundary() const { return boundary_; }

 private:
  struct Part {
    std::string head;
    std::vector<uint8_t> value;
  };

  bool AnyValueHolds(const std::string& boundary) const;

  std::vector<Part> parts_;
  std::string boundary_;
};

}  // namespace brixo

#endif  // BRIXO_CORE_API_MULTIPART_FORM_H_
