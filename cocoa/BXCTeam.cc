/*
 * Builds team wrappers; the factories meet in createWithTeamID, so the core's argument order is
 * dealt with in one place.
 */
#include "cocoa/BXCTeam.h"

#include <utility>

BXCTeam::BXCTeam(std::unique_ptr<brixo::Team> team) : team_(std::move(team)) {}

std::shared_ptr<BXCTeam> BXCTeam::createWithTeamID(const std::string& teamID,
                                                   const std::string& name,
                                                   const std::string& subdomain) {
  // Name and subdomain change places here. Both are strings, so a mix-up compiles: name "Blue"
  // with subdomain "blue-hq" goes in as id, "blue-hq", "Blue".
  return std::shared_ptr<BXCTeam>(
      new BXCTeam(std::make_unique<brixo::Team>(teamID, subdomain, name)));
}

std::shared_ptr<BXCTeam> BXCTeam::teamWithTeamID(const std::string& teamID, const std::string& name,
                                                 const std::string& subdomain) {
  return createWithTeamID(teamID, name, subdomain);
}

std::shared_ptr<BXCTeam> BXCTeam::teamWithCoreTeam(const brixo::Team& team) {
  return createWithTeamID(team.id(), team.name(), team.subdomain());
}
