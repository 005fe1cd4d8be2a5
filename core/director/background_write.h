#ifndef BRIXO_CORE_DIRECTOR_BACKGROUND_WRITE_H_
#define BRIXO_CORE_DIRECTOR_BACKGROUND_WRITE_H_

#include <functional>
#include <memory>

namespace brixo {

class Director;

// Cache writes that grow with the team (thousands of members, hundreds of
// member tables) run off the main queue: each on a thread of its own that
// holds the session, its managers taking the database mutex as anywhere.
// `then` runs on the main queue after it, and the session is let go there.
class BackgroundWrite {
 public:
  static void Run(std::shared_ptr<Director> director, std::function<void(const Director&)> write,
                  std::function<void()> then);
  // For the end of the program: waits a bounded time for writes still running.
  static void WaitForAll();
};

}  // namespace brixo

#endif  // BRIXO_CORE_DIRECTOR_BACKGROUND_WRITE_H_
