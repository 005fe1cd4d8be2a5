#ifndef BRIXO_COCOA_BXC_ENTITY_GALANCE_H_
#define BRIXO_COCOA_BXC_ENTITY_GALANCE_H_

#include <cstdint>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

class BXCEntity;

// One page of a file list. A new page holds no list and zeros.
class BXCEntityGalance {
 public:
  using Entities = std::vector<std::shared_ptr<BXCEntity>>;

  static std::shared_ptr<BXCEntityGalance> create() {
    return std::shared_ptr<BXCEntityGalance>(new BXCEntityGalance());
  }

  BXCEntityGalance(const BXCEntityGalance&) = delete;
  BXCEntityGalance& operator=(const BXCEntityGalance&) = delete;

  const std::optional<Entities>& entities() const { return entities_; }
  // The number of files the server reports for the whole query.
  uint64_t numEntites() const { return numEntites_; }
  // From 1.
  uint64_t currentPage() const { return currentPage_; }
  uint64_t numPerPage() const { return numPerPage_; }

  void setEntities(std::optional<Entities> entities) { entities_ = std::move(entities); }
  void setNumEntites(uint64_t numEntites) { numEntites_ = numEntites; }
  void setCurrentPage(uint64_t currentPage) { currentPage_ = currentPage; }
  void setNumPerPage(uint64_t numPerPage) { numPerPage_ = numPerPage; }

 private:
  BXCEntityGalance() = default;

  std::optional<Entities> entities_;
  uint64_t numEntites_ = 0;
  uint64_t currentPage_ = 0;
  uint64_t numPerPage_ = 0;
};

#endif  // BRIXO_COCOA_BXC_ENTITY_GALANCE_H_
