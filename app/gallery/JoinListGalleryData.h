#ifndef BRIXO_APP_GALLERY_JOIN_LIST_GALLERY_DATA_H_
#define BRIXO_APP_GALLERY_JOIN_LIST_GALLERY_DATA_H_

#include <memory>
#include <string>
#include <vector>

class BXCChannel;
class BXCUser;

// Made-up conversations and creators the join list pages of the gallery
// show in place of a session's cache.
namespace join_list_gallery {

std::vector<std::shared_ptr<BXCChannel>> channels();
// Null for a creator the made-up cache lacks.
std::shared_ptr<BXCUser> user(const std::string& uid);

}  // namespace join_list_gallery

#endif  // BRIXO_APP_GALLERY_JOIN_LIST_GALLERY_DATA_H_
