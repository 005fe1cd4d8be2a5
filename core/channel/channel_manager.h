#ifndef BRIXO_CORE_CHANNEL_CHANNEL_MANAGER_H_
#define BRIXO_CORE_CHANNEL_CHANNEL_MANAGER_H_

#include <memory>

#include "core/director/object_manager.h"
#include "core/sql/field.h"
#include "core/sql/table.h"

namespace brixo {

// Columns of a channel's member table, "c_mem_" + channel id.
extern const sql::Field definition_channel_members[];

// Public channels and private groups in "Channels"; each channel's members
// in a table of its own.
class ChannelManager : public ObjectManager {
 public:
  explicit ChannelManager(Director* director);
  ~ChannelManager() override;

  // The current director's channel manager.
  static ChannelManager* DefaultManager();

  // Creates "Channels" when missing; throws sql::Exception when SQLite fails.
  bool InitOrDie();

  bool UpdateTimestamp(long timestamp) const override;
  long LastTimestamp() const override;

 private:
  std::unique_ptr<sql::Table> channels_table_;
};

}  // namespace brixo

#endif  // BRIXO_CORE_CHANNEL_CHANNEL_MANAGER_H_
