/*
 * Finds the process's resident memory in the status text Linux keeps under /proc.
 */
#include "bench/app_support/resident_memory.h"

#include <QByteArray>
#include <QFile>
#include <QString>

namespace brixo::bench {

long ResidentKilobytes() {
  QFile status(QStringLiteral("/proc/self/status"));
  if (!status.open(QIODevice::ReadOnly)) return -1;
  for (QByteArray line = status.readLine(); !line.isEmpty(); line = status.readLine()) {
    // "VmRSS:   2048 kB" loses its six-character label and yields 2048.
    if (line.startsWith("VmRSS:")) return line.mid(6).trimmed().split(' ').front().toLong();
  }
  return -1;
}

}  // namespace brixo::bench
