/*
 * Wraps a core user record for the app layer, either built from plain fields or copied from a core
 * user, and turns the stored avatar name into a picture address. Each wrapper owns its own record,
 * so the setters change that copy alone and reach neither the cache nor the director. me() reads
 * the default director afresh on every call, and JIDUsername depends on it.
 */
#include "cocoa/BXCUser.h"

#include <utility>
#include <vector>

#include "cocoa/Utils/BXCUtils.h"
#include "core/director/director.h"

namespace {

// The avatar sizes the picture store keeps.
int AvatarSide(double side, double scale) {
  // Each factor is cut to an integer first, so a scale of 1.5 counts as 1.
  const double pixels =
      static_cast<double>(BXCTruncatedInt64(side)) * static_cast<double>(BXCTruncatedInt64(scale));
  // Rounds up to the next kept side: a side of 50 at scale 2 gives 100 and takes 160. A zero
  // product takes 40, and everything above 160 shares 320.
  if (pixels <= 40) return 40;
  if (pixels <= 80) return 80;
  if (pixels <= 160) return 160;
  return 320;
}

// Every "." piece, empty ones kept.
std::vector<std::string> DotPieces(const std::string& name) {
  std::vector<std::string> pieces;
  size_t start = 0;
  for (size_t dot = name.find('.'); dot != std::string::npos; dot = name.find('.', start)) {
    pieces.push_back(name.substr(start, dot - start));
    start = dot + 1;
  }
  // The tail after the last dot is pushed even when empty, so a name without a dot yields one
  // piece; headerURLWithViewSize relies on that to detect it.
  pieces.push_back(name.substr(start));
  return pieces;
}

}  // namespace

BXCUser::BXCUser(std::unique_ptr<brixo::User> user) : user_(std::move(user)) {}

std::shared_ptr<BXCUser> BXCUser::createWithUserID(
    const std::string& userID, const std::string& username, const std::string& displayName,
    const std::string& email, const std::string& headerURL, uint64_t role, uint64_t state,
    const std::string& phoneNumber, const std::string& jobTitle, const std::string& department) {
  // The constructor is private, so std::make_shared could not call it.
  return std::shared_ptr<BXCUser>(new BXCUser(std::make_unique<brixo::User>(
      userID, username, displayName, email.c_str(), headerURL.c_str(),
      static_cast<brixo::User::Role>(BXCLowInt32(role)),
      static_cast<brixo::User::State>(BXCLowInt32(state)), false, phoneNumber, jobTitle, department,
      brixo::User::kStatusOffline)));
}

std::shared_ptr<BXCUser> BXCUser::userWithCoreUser(const brixo::User& user) {
  std::shared_ptr<BXCUser> wrapper = createWithUserID(
      user.uid(), user.username(), user.display_name(), user.email(), user.avatar(),
      static_cast<uint32_t>(user.role()), static_cast<uint32_t>(user.state()), user.mobile(),
      user.job_title(), user.department());
  // createWithUserID starts every user offline, so the presence has to be copied afterwards.
  wrapper->user_->set_status(user.status());
  return wrapper;
}

std::shared_ptr<BXCUser> BXCUser::me() {
  const brixo::Director* director = brixo::Director::DefaultDirector();
  if (director == nullptr || director->me() == nullptr) return nullptr;
  return userWithCoreUser(*director->me());
}

void BXCUser::setRole(uint64_t role) {
  user_->set_role(static_cast<brixo::User::Role>(BXCLowInt32(role)));
}

void BXCUser::setState(uint64_t state) {
  user_->set_state(static_cast<brixo::User::State>(BXCLowInt32(state)));
}

std::optional<std::string> BXCUser::headerURLWithViewSize(BXCSize size, double scale) const {
  const std::vector<std::string> pieces = DotPieces(user_->avatar());
  if (user_->avatar().empty() || pieces.size() < 2) return std::nullopt;
  // "k.png" for a 40 by 40 view at scale 2 becomes "k_80x80.png"; width and height are rounded
  // separately.
  const std::string name = pieces[0] + "_" + std::to_string(AvatarSide(size.width, scale)) + "x" +
                           std::to_string(AvatarSide(size.height, scale)) + "." + pieces[1];
  return BXC_USER_AVATAR_URL() + "/" + name;
}

std::optional<std::string> BXCUser::headerURLWithViewSize(BXCSize /*size*/) const {
  return std::nullopt;
}

std::optional<std::string> BXCUser::JIDUsername() const {
  const std::shared_ptr<BXCUser> signed_in = me();
  if (!signed_in) return std::nullopt;
  return BXCJIDUsernameFromUID(signed_in->userID());
}
