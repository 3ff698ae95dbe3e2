// The registry of a Wine or Proton prefix, read from the text files Wine
// keeps in the prefix: system.reg (the local machine) and user.reg (the
// current user).
//
//   WINE REGISTRY Version 2
//   [Software\\Eagle Dynamics\\DCS World] 1700000000
//   #time=1d9a8b7c6e5f4a3
//   "Path"="C:\\Program Files\\Eagle Dynamics\\DCS World"
//
// Key paths compare ignoring ASCII letter case, as the registry does.
// String values (plain, str(2) and str(7) forms) are read with Wine's
// escapes: \\ \" \n \r \t \0 and \xHHHH for UTF-16 code units (surrogate
// pairs joined), written out as UTF-8. Sub-keys enumerate in the order
// their first line appears. The reader never fails: what it does not
// recognise is skipped.
//
// Thread safety: a WineRegistry is immutable once built.
#pragma once

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/platform.h"

namespace stickwise {

class WineRegistry final : public Registry {
 public:
  // From the texts of system.reg and user.reg.
  WineRegistry(std::string_view machine_text, std::string_view user_text);
  // From the files of `prefix`; a missing or unreadable file reads as empty.
  static std::unique_ptr<WineRegistry> OfPrefix(const std::string& prefix);

  Result<std::unique_ptr<RegistryKey>> Open(
      RegistryHive hive, std::string_view path) const override;

  struct Key {
    std::vector<std::pair<std::string, std::string>> values;  // strings only
    std::vector<std::string> sub_keys;  // names as written, in file order
  };

 private:
  using Hive = std::map<std::string, Key>;  // by lower-cased path
  static Hive Read(std::string_view text);
  Hive machine_;
  Hive user_;
};

// A Windows path of the prefix ("C:\\users\\me", "Z:\\home\\me\\Games") as a
// path of this machine: the drive through the prefix's dosdevices (C: falls
// back to drive_c), then each part matched ignoring ASCII letter case when
// the exact spelling is not there. nullopt for a path without a drive letter
// or a drive the prefix does not map.
std::optional<std::string> PrefixPath(const std::string& prefix,
                                      std::string_view windows_path);

}  // namespace stickwise
