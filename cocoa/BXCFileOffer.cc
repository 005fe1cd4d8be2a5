/*
 * Records which file a path leads to: the path is resolved first and the file system is then asked
 * about the resolved path, so the identity belongs to the path that is stored.
 */
#include "cocoa/BXCFileOffer.h"

#include <cstdlib>
#include <memory>

#include "core/network/file_identity.h"

namespace {

// realpath allocates its result with malloc when given no buffer, so free must release it, not
// delete.
struct FreeDeleter {
  void operator()(char* text) const { std::free(text); }
};

// Links resolved now, so that the upload opens the file they led to then.
std::string Resolved(const std::string& path) {
  const std::unique_ptr<char, FreeDeleter> resolved(realpath(path.c_str(), nullptr));
  return resolved ? std::string(resolved.get()) : path;
}

}  // namespace

BXCFileOffer BXCFileOffer::examine(const std::string& path) {
  BXCFileOffer offer;
  offer.path_ = Resolved(path);
  if (const auto identity = brixo::FileIdentity::OfPath(offer.path_)) {
    offer.device_ = identity->device;
    offer.inode_ = identity->inode;
    offer.size_ = identity->size;
    offer.modifiedNs_ = identity->modified_ns;
    offer.changedNs_ = identity->changed_ns;
  }
  return offer;
}
