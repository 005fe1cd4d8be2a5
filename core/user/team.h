/*
 * Describes a team by three strings given at construction; with no setters, a change means
 * assigning another Team.
 */
#ifndef BRIXO_CORE_USER_TEAM_H_
#define BRIXO_CORE_USER_TEAM_H_

#include <memory>
#include <string>

namespace brixo {

class Team {
 public:
  // Note the order: subdomain before name.
  Team(const std::string& id, const std::string& subdomain, const std::string& name);
  Team(const Team&) = default;
  Team& operator=(const Team&) = default;
  virtual ~Team() = default;

  // The caller owns the copy. Not being virtual, it copies just the Team part of a derived object.
  std::unique_ptr<Team> Clone() const;
  bool Equals(const Team& other) const;

  const std::string& id() const { return id_; }
  const std::string& name() const { return name_; }
  const std::string& subdomain() const { return subdomain_; }

 private:
  std::string id_;
  std::string name_;
  std::string subdomain_;
};

}  // namespace brixo

#endif  // BRIXO_CORE_USER_TEAM_H_
