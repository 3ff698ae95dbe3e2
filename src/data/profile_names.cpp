#include "data/profile_names.h"

#include "base/install_files.h"
#include "data/lua_text.h"

namespace stickwise {
namespace {

constexpr size_t npos = std::string_view::npos;

}  // namespace

std::string DeviceFileNameOf(std::string_view file_name) {
  if (EndsWithIgnoringAsciiCase(file_name, kProfileExtension)) {
    file_name.remove_suffix(kProfileExtension.size());
  }
  return std::string(file_name);
}

std::string SplitDeviceFileName(std::string_view name) {
  // ^(.*?)\s*\{([^}]+)\}\s*$: the closing brace is the last character that
  // is not white space; the lazy first group makes the opening brace the
  // earliest one after any other closing brace, and the group must not hold
  // a line terminator (JavaScript's `.`), so a later brace cannot help.
  std::string_view trimmed = TrimJsSpace(name);
  size_t lead = static_cast<size_t>(trimmed.data() - name.data());
  std::string_view until_end = name.substr(0, lead + trimmed.size());
  if (!trimmed.empty() && until_end.back() == '}') {
    size_t last = until_end.size() - 1;
    size_t inner = last == 0 ? npos : until_end.rfind('}', last - 1);
    size_t open = until_end.find('{', inner == npos ? 0 : inner + 1);
    if (open != npos && open + 1 < last) {
      std::string_view before = name.substr(0, open);
      std::string_view device = TrimJsSpace(before);
      // The first group is `before` without its trailing white space.
      std::string_view group =
          before.substr(0, static_cast<size_t>(device.data() - before.data()) +
                               device.size());
      bool has_terminator = false;
      for (size_t i = 0; i < group.size() && !has_terminator; ++i) {
        has_terminator = JsLineTerminatorAt(group, i) > 0;
      }
      if (!has_terminator) return std::string(device);
    }
  }
  return std::string(trimmed);
}

std::string DownloadFileName(std::string_view name) {
  std::string file(name);
  if (!EndsWithIgnoringAsciiCase(name, kProfileExtension)) {
    file.append(kProfileExtension);
  }
  return file;
}

}  // namespace stickwise
