/*
 * Returns each list as a copy, so changing the result leaves the argument alone.
 */
#include "cocoa/BXCObjcAdapter.h"

std::vector<std::string> BXCObjcAdapter::stringVectorsFromArrayOfNSString(
    const std::vector<std::string>& array) {
  return array;
}

std::vector<std::string> BXCObjcAdapter::objcArrayOfNSStringFromStringVector(
    const std::vector<std::string>& vector) {
  return vector;
}
