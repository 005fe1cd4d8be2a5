#ifndef BRIXO_COCOA_BXC_STAR_H_
#define BRIXO_COCOA_BXC_STAR_H_

#include <cstdint>
#include <memory>
#include <string>

#include "core/chat/star.h"

class BXCMessage;

// One starred message or file.
class BXCStar {
 public:
  // init
  static std::shared_ptr<BXCStar> create();
  // starWithCoreStar:
  static std::shared_ptr<BXCStar> starWithCoreStar(const brixo::Star& star);

  BXCStar(const BXCStar&) = delete;
  BXCStar& operator=(const BXCStar&) = delete;

  std::string starID() const { return star_.id(); }
  // 1 message, 2 file.
  uint64_t type() const { return static_cast<uint64_t>(int64_t{star_.type()}); }
  // The starred item's JSON text.
  std::string contentJSON() const { return star_.reference(); }

  void setStarID(const std::string& starID);
  void setType(uint64_t type);
  void setContentJSON(const std::string& contentJSON);

  // The starred message; null for a file star or a message that does not read.
  std::shared_ptr<BXCMessage> toMessage() const;

 private:
  BXCStar() = default;

  // The core star has no setters: a change builds a new one.
  brixo::Star star_;
};

#endif  // BRIXO_COCOA_BXC_STAR_H_
