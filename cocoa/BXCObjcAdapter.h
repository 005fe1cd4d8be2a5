#ifndef BRIXO_COCOA_BXC_OBJC_ADAPTER_H_
#define BRIXO_COCOA_BXC_OBJC_ADAPTER_H_

#include <string>
#include <vector>

// Lists of texts between the object API and the core; both sides hold UTF-8
// text, so the lists pass in order, unchanged.
class BXCObjcAdapter {
 public:
  BXCObjcAdapter() = delete;

  // stringVectorsFromArrayOfNSString:
  static std::vector<std::string> stringVectorsFromArrayOfNSString(
      const std::vector<std::string>& array);
  // objcArrayOfNSStringFromStringVector:
  static std::vector<std::string> objcArrayOfNSStringFromStringVector(
      const std::vector<std::string>& vector);
};

#endif  // BRIXO_COCOA_BXC_OBJC_ADAPTER_H_
