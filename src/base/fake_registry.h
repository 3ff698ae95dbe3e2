// An in-memory Registry for tests: keys, string values and scripted
// failures, with the Windows wording of the failures.
#pragma once

#include <array>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/platform.h"

namespace stickwise {

// Tests build the tree through At and the Key it returns; the code under test reads it through
// Open, which hands out OpenedKey handles on the same nodes. Nothing is copied, so a handle sees
// later changes to its key. Names are compared byte for byte, case included.
class FakeRegistry final : public Registry {
 public:
  struct Key {
    std::vector<std::pair<std::string, std::string>> values;
    // In enumeration order.
    std::vector<std::pair<std::string, std::shared_ptr<Key>>> sub_keys;
    bool refuse_open = false;   // opening the key fails
    bool refuse_count = false;  // SubKeyCount fails
    // The default -1 matches no position in sub_keys, so no failure is scripted until a test sets
    // one.
    int64_t fail_name_at = -1;  // SubKeyName fails at this index

    // Appends without looking for an earlier value of that name; StringValue answers the first
    // match.
    void Set(std::string name, std::string value) {
      values.emplace_back(std::move(name), std::move(value));
    }
    std::shared_ptr<Key> Find(std::string_view name) const {
      for (const auto& [sub_name, key] : sub_keys) {
        if (sub_name == name) return key;
      }
      return nullptr;
    }
    // The sub-key `name`, added at the end when missing.
    Key& Child(std::string_view name) {
      if (auto key = Find(name)) return *key;
      sub_keys.emplace_back(std::string(name), std::make_shared<Key>());
      // The reference stays good when more sub-keys are added: the vector may move its pointers,
      // but each Key stays where it is on the heap.
      return *sub_keys.back().second;
    }
  };

  static constexpr std::string_view kNotFound =
      "The system cannot find the file specified.";
  static constexpr std::string_view kDenied = "Access is denied.";
  static constexpr std::string_view kNoMoreItems = "No more data is available.";

  // The key at `path` ("A\B\C") under `hive`, created with the keys above it
  // when missing.
  Key& At(RegistryHive hive, std::string_view path) {
    Key* key = roots_[Index(hive)].get();
    for (std::string_view part : Split(path)) key = &key->Child(part);
    return *key;
  }

  Result<std::unique_ptr<RegistryKey>> Open(
      RegistryHive hive, std::string_view path) const override {
    std::shared_ptr<Key> key = roots_[Index(hive)];
    // Walks the nodes directly, so refuse_open on a key along the way does not matter; OpenKey
    // tests it for the last key only. An empty path has no parts and opens the hive's root.
    for (std::string_view part : Split(path)) {
      key = key->Find(part);
      if (key == nullptr) return Error(std::string(kNotFound));
    }
    return OpenKey(std::move(key));
  }

 private:
  class OpenedKey final : public RegistryKey {
   public:
    explicit OpenedKey(std::shared_ptr<Key> key) : key_(std::move(key)) {}
    std::optional<std::string> StringValue(
        std::string_view name) const override {
      for (const auto& [value_name, value] : key_->values) {
        if (value_name == name) return value;
      }
      return std::nullopt;
    }
    Result<int64_t> SubKeyCount() const override {
      if (key_->refuse_count) return Error(std::string(kDenied));
      return static_cast<int64_t>(key_->sub_keys.size());
    }
    Result<std::string> SubKeyName(int64_t index) const override {
      // The scripted index fails although SubKeyCount still counts that name, which lets a test
      // break an enumeration halfway.
      if (index == key_->fail_name_at || index < 0 ||
          index >= static_cast<int64_t>(key_->sub_keys.size())) {
        return Error(std::string(kNoMoreItems));
      }
      return key_->sub_keys[static_cast<size_t>(index)].first;
    }
    Result<std::unique_ptr<RegistryKey>> OpenSubKey(
        std::string_view name) const override {
      std::shared_ptr<Key> key = key_->Find(name);
      if (key == nullptr) return Error(std::string(kNotFound));
      return OpenKey(std::move(key));
    }

   private:
    std::shared_ptr<Key> key_;
  };

  // Both ways of opening a key, by path and from its parent, end here, so refuse_open acts the
  // same for each.
  static Result<std::unique_ptr<RegistryKey>> OpenKey(
      std::shared_ptr<Key> key) {
    if (key->refuse_open) return Error(std::string(kDenied));
    return std::unique_ptr<RegistryKey>(
        std::make_unique<OpenedKey>(std::move(key)));
  }

  static size_t Index(RegistryHive hive) {
    return hive == RegistryHive::kCurrentUser ? 0 : 1;
  }

  // "A\B" gives "A" and "B", and a backslash at the end adds no part. The parts are views into
  // `path`, so they must not outlive its text.
  static std::vector<std::string_view> Split(std::string_view path) {
    std::vector<std::string_view> parts;
    while (!path.empty()) {
      size_t cut = path.find('\\');
      parts.push_back(path.substr(0, cut));
      // The last part has no separator after it. Without this break, npos + 1 would wrap to 0,
      // nothing would be removed and the loop would never end.
      if (cut == std::string_view::npos) break;
      path.remove_prefix(cut + 1);
    }
    return parts;
  }

  std::array<std::shared_ptr<Key>, 2> roots_ = {std::make_shared<Key>(),
                                                std::make_shared<Key>()};
};

}  // namespace stickwise
