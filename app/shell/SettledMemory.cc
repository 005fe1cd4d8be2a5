#include "app/shell/SettledMemory.h"

#include <malloc.h>

#include <QObject>
#include <QPointer>
#include <QThreadPool>
#include <utility>

#include "cocoa/Utils/BXCRuntime.h"

// It walks every arena with its lock held: 10 to 40 ms the GUI thread need
// not spend.
void SettledMemory::trimHeap() { malloc_trim(0); }

void SettledMemory::releaseOnceSettled(QObject* context, Release release) {
  const QPointer<QObject> alive(context);
  BXCWhenNetworkIdle([alive, release = std::move(release)] {
    if (alive && release) QThreadPool::globalInstance()->start(release);
  });
}
