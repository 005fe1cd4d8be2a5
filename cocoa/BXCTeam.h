/*
 * Holds one core team and reads its three texts from it on request. There are no setters, so a
 * wrapper keeps the values it was built with and a changed team needs a new wrapper.
 */
#ifndef BRIXO_COCOA_BXC_TEAM_H_
#define BRIXO_COCOA_BXC_TEAM_H_

#include <memory>
#include <string>

#include "core/user/team.h"

// A team: id, display name and subdomain (the core keeps subdomain before name).
class BXCTeam {
 public:
  // initWithTeamID:name:subdomain:
  static std::shared_ptr<BXCTeam> createWithTeamID(const std::string& teamID,
                                                   const std::string& name,
                                                   const std::string& subdomain);
  // teamWithTeamID:name:subdomain:
  static std::shared_ptr<BXCTeam> teamWithTeamID(const std::string& teamID, const std::string& name,
                                                 const std::string& subdomain);
  // teamWithCoreTeam:
  static std::shared_ptr<BXCTeam> teamWithCoreTeam(const brixo::Team& team);

  BXCTeam(const BXCTeam&) = delete;
  BXCTeam& operator=(const BXCTeam&) = delete;

  std::string teamID() const { return team_->id(); }
  std::string name() const { return team_->name(); }
  std::string subdomain() const { return team_->subdomain(); }

  // The reference points into this wrapper and is valid only while the wrapper lives; copy the
  // team to keep it longer.
  const brixo::Team& coreTeam() const { return *team_; }

 private:
  explicit BXCTeam(std::unique_ptr<brixo::Team> team);

  // Must be non-null from construction on, as the getters dereference it directly.
  std::unique_ptr<brixo::Team> team_;
};

#endif  // BRIXO_COCOA_BXC_TEAM_H_
