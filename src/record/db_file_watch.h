#pragma once
// Tells whether a database path still names the file a recorder opened. SQLite keeps writing to
// the file it opened whatever happens to its name: a file deleted, or another renamed over it,
// goes on taking every round while nothing of them stays at the path. The watch takes the file's
// identity (device and inode) once it is open and compares the path's with it.
//
// The write-ahead log and shared-memory files beside a lost file are its own, yet keep their names:
// left there, the log would be read back into whatever database is put at the path next (its pages
// over the other file's). The watch takes their identities too, so they can be removed then.

#include <sys/types.h>

#include <array>
#include <string>

namespace tenlevel::record {

class DbFileWatch {
 public:
  // Takes the identity of the file at `path` (UTF-8) and of its "-wal" and "-shm" files (each when
  // there is one). False with `error` set (the reason, without the path) when the path names no
  // file. Not thread-safe against a concurrent Check.
  bool Take(const std::string& path, std::string& error);

  // "" while `path` names the file Take saw; otherwise why it does not ("the file was deleted",
  // "another file was put in its place"). A watch that took nothing reports nothing. Thread-safe:
  // it only reads.
  std::string Check() const;

  // Removes the "-wal" and "-shm" files at the path that are still the ones Take saw; others (a
  // new database's) are left alone. For a lost file only, once its connection is closed.
  void RemoveLostLog() const;

 private:
  struct Identity {
    dev_t device = 0;
    ino_t inode = 0;
    bool taken = false;
  };
  static constexpr std::array<const char*, 2> kLogSuffixes = {"-wal", "-shm"};

  std::string path_;
  Identity file_;
  std::array<Identity, kLogSuffixes.size()> logs_{};
};

}  // namespace tenlevel::record
