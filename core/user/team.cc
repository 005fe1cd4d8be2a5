/*
 * Builds, copies and compares teams; equality covers id, name and subdomain, so a renamed team
 * differs from its earlier copy.
 */
#include "core/user/team.h"

namespace brixo {

Team::Team(const std::string& id, const std::string& subdomain, const std::string& name)
    : id_(id), name_(name), subdomain_(subdomain) {}

std::unique_ptr<Team> Team::Clone() const { return std::make_unique<Team>(*this); }

bool Team::Equals(const Team& other) const {
  return id_ == other.id_ && name_ == other.name_ && subdomain_ == other.subdomain_;
}

}  // namespace brixo
