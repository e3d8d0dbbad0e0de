#pragma once
// The queue files of recorders that store into ClickHouse (store_places.h), and the lock that
// tells a queue in use: a recorder holds it on its own queue while it runs, a send of a left
// queue while it sends, so two processes never send one file at once.

#include <memory>
#include <string>
#include <vector>

namespace tenlevel::record {

// Why QueueLock::Take fails on a queue another process holds.
inline constexpr const char* kQueueInUse = "in use by a running recorder or send";

// An exclusive lock (flock) on a queue file, held while the object lives.
class QueueLock {
 public:
  // Locks the file at `path` without waiting. nullptr with `error` set when it cannot be opened,
  // another process holds the lock (kQueueInUse), or the path no longer
  // names the file locked (it was sent and removed meanwhile).
  static std::unique_ptr<QueueLock> Take(const std::string& path, std::string& error);
  ~QueueLock();
  QueueLock(const QueueLock&) = delete;
  QueueLock& operator=(const QueueLock&) = delete;

 private:
  explicit QueueLock(int fd) : fd_(fd) {}
  int fd_;
};

// The queue files ("queue-<identity>.sqlite") in the folder of `queuePath` but that one, the one
// written longest ago first; none when the folder cannot be read. Pure but for the file system.
std::vector<std::string> OtherQueueFiles(const std::string& queuePath);

}  // namespace tenlevel::record
