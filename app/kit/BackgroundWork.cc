#include "app/kit/BackgroundWork.h"

namespace bxk {

void waitForBackgroundWork() { QThreadPool::globalInstance()->waitForDone(); }

}  // namespace bxk
