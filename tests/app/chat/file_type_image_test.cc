/*
 * Checks how a file's extension and name choose its icon, with a default when neither fits.
 */
#include <gtest/gtest.h>

#include "app/chat/FileTypeImage.h"

namespace {

TEST(FileTypeImageTest, TriesTheExtensionThenTheNameThenTheDefault) {
  // Matching is case-sensitive: "PDF" misses, so "report.pdf" decides by its own ending, while
  // "report.PDF" misses too and gets the default.
  const struct {
    const char* ext;
    const char* name;
    const char* image;
  } cases[] = {
      {"pdf", "report.zip", "file_type_pdf"}, {"PDF", "report.pdf", "file_type_pdf"},
      {"", "report.pdf", "file_type_pdf"},    {"PDF", "report.PDF", "file_type_default"},
      {"zzz", "noext", "file_type_default"},  {"../images/box_more", "../x", "file_type_default"},
      {"", "", "file_type_default"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(FileTypeImage::nameForFile(c.ext, c.name), c.image) << c.ext << " " << c.name;
  EXPECT_FALSE(FileTypeImage::imageForFile("pdf", "").isNull());
}

}  // namespace
