#include "core/network/file_body_reader.h"

#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "core/network/file_identity.h"
#include "support/test_environment.h"

namespace brixo {
namespace {

// The descriptor opened for the send is held to every part of what the
// file was when it was offered: one part off, and nothing is sent.
TEST(FileBodyReaderTest, OpensOnlyTheFileOfferedWithEveryPartOfItsIdentity) {
  const std::string path = test::MakeTempDir("identity") + "/offered.txt";
  std::ofstream(path, std::ios::binary) << "offered bytes";
  const std::optional<FileIdentity> offered = FileIdentity::OfPath(path);
  ASSERT_TRUE(offered);
  ASSERT_NE(offered->changed_ns, 0);
  const std::vector<uint8_t> frame = {'<', '>'};

  FileBodyReader same(frame, 1, path, offered);
  EXPECT_TRUE(same.Open()) << same.failure();
  EXPECT_EQ(same.Size(), 2 + 13);

  const struct {
    const char* part;
    std::function<void(FileIdentity&)> change;
  } cases[] = {
      {"device", [](FileIdentity& identity) { ++identity.device; }},
      {"inode", [](FileIdentity& identity) { ++identity.inode; }},
      {"size", [](FileIdentity& identity) { ++identity.size; }},
      {"modification time", [](FileIdentity& identity) { ++identity.modified_ns; }},
      {"change time", [](FileIdentity& identity) { ++identity.changed_ns; }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.part);
    FileIdentity other = *offered;
    c.change(other);
    FileBodyReader reader(frame, 1, path, other);
    EXPECT_FALSE(reader.Open());
    EXPECT_EQ(reader.failure(), FileBodyReader::kNotOffered);
  }
}

}  // namespace
}  // namespace brixo
