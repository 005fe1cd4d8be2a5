#ifndef BRIXO_CORE_API_MULTIPART_FORM_H_
#define BRIXO_CORE_API_MULTIPART_FORM_H_

#include <cstdint>
#include <string_view>
#include <vector>

namespace brixo {

// A multipart/form-data body for the file box, built in memory in one piece.
// Names and values go in as they are: the callers pass fixed names.
class MultipartForm {
 public:
  // The boundary the file box forms of the web API use.
  static constexpr char kBoundary[] = "----VvhLubAfmfFesfzdykUI0Y1dlVrJGgPFm3";

  void AddText(std::string_view name, std::string_view value);
  void AddFile(std::string_view name, std::string_view file_name, std::string_view content_type,
               const std::vector<uint8_t>& bytes);
  // The body with its closing delimiter; the form is left empty.
  std::vector<uint8_t> Finish();

 private:
  void Append(std::string_view bytes);
  void AppendPartHead(std::string_view name);

  std::vector<uint8_t> body_;
};

}  // namespace brixo

#endif  // BRIXO_CORE_API_MULTIPART_FORM_H_
