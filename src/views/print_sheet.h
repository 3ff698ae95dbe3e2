// The printed reference sheet of one device's bindings: the device's
// pictures with a numbered dot on each control, a key beside each picture
// that says what every numbered control does, and a table of the bound
// controls that no picture shows. The page lays it out for paper; every
// text and number on it is made here.
//
// Also here: the numbering of a device's controls that the schematic on
// screen and the sheet share, so that the two always agree.
//
// Pure functions of their inputs. Thread-safe.
#pragma once

#include <optional>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "base/json.h"
#include "base/shape.h"
#include "controllers/device_catalogue.h"
#include "data/profile_format.h"

namespace stickwise {

// The views of `layout`'s diagram whose label is in `loaded`, in diagram
// order; empty when the layout has no diagram.
std::vector<const DiagramView*> LoadedViews(
    const DeviceLayout& layout, const std::vector<std::string>& loaded);

// The number of each control of `layout` that has a dot on one of the
// loaded views: those controls, in layout order, numbered from 1. Controls
// on no loaded view have no number and are not listed.
std::vector<std::pair<std::string, int>> ControlNumbers(
    const DeviceLayout& layout, const std::vector<std::string>& loaded);

// One command on a control as the sheet writes it.
struct SheetCommand {
  std::string reformers;  // "LAlt + RCtrl + ", or "" without reformers
  std::string name;
  bool tuned = false;  // the binding carries an axis filter: " (tuned)"

  bool operator==(const SheetCommand&) const = default;

  static constexpr const char* kShapeName = "SheetCommand";
  static auto Fields() {
    return std::tuple(Member("reformers", &SheetCommand::reformers),
                      Member("name", &SheetCommand::name),
                      Member("tuned", &SheetCommand::tuned));
  }
};

// A control in a view's key or in the table.
struct SheetRow {
  std::optional<int> number;  // none in the table
  std::string control;        // the control's id
  std::string label;
  std::vector<SheetCommand> commands;  // empty: the control is free
  bool free = false;                   // commands is empty

  bool operator==(const SheetRow&) const = default;

  static constexpr const char* kShapeName = "SheetRow";
  static auto Fields() {
    return std::tuple(Member("number", &SheetRow::number),
                      Member("control", &SheetRow::control),
                      Member("label", &SheetRow::label),
                      Member("free", &SheetRow::free),
                      Member("commands", &SheetRow::commands));
  }
};

struct SheetDot {
  std::string control;
  int number = 0;
  // Where the dot sits, in percent of the picture's width and height.
  double x = 0;
  double y = 0;
  bool bound = false;

  bool operator==(const SheetDot&) const = default;

  static constexpr const char* kShapeName = "SheetDot";
  static auto Fields() {
    return std::tuple(Member("control", &SheetDot::control),
                      Member("number", &SheetDot::number),
                      Member("x", &SheetDot::x), Member("y", &SheetDot::y),
                      Member("bound", &SheetDot::bound));
  }
};

// One loaded view: its picture with the dots, and the key of its controls
// in number order.
struct SheetSection {
  std::string label;
  std::string image_url;
  std::vector<SheetDot> dots;
  std::vector<SheetRow> key;

  bool operator==(const SheetSection&) const = default;

  static constexpr const char* kShapeName = "SheetSection";
  static auto Fields() {
    return std::tuple(Member("label", &SheetSection::label),
                      Member("imageUrl", &SheetSection::image_url),
                      Member("dots", &SheetSection::dots),
                      Member("key", &SheetSection::key));
  }
};

// The bound controls without a number, in layout order.
struct SheetTable {
  std::string heading;  // "Not on the diagram", or "All bindings"
  std::vector<SheetRow> rows;

  bool operator==(const SheetTable&) const = default;

  static constexpr const char* kShapeName = "SheetTable";
  static auto Fields() {
    return std::tuple(Member("heading", &SheetTable::heading),
                      Member("rows", &SheetTable::rows));
  }
};

struct PrintSheet {
  std::string title;     // "F-16C Viper", or "F-14B Tomcat — Pilot"
  std::string subtitle;  // "<device> · 3 controls bound · <date>"
  std::vector<SheetSection> sections;
  std::optional<SheetTable> table;  // none when every bound control has a dot
  bool nothing_bound = false;       // no control of the layout is bound

  // The sheet slice.
  static constexpr const char* kShapeName = "PrintSheet";
  static auto Fields() {
    return std::tuple(Member("title", &PrintSheet::title),
                      Member("subtitle", &PrintSheet::subtitle),
                      Member("sections", &PrintSheet::sections),
                      Member("table", &PrintSheet::table),
                      Member("nothingBound", &PrintSheet::nothing_bound));
  }
  Json ToJson() const { return stickwise::ToJson(*this); }
};

// What the sheet is made from.
struct PrintSheetInput {
  const DeviceLayout* layout = nullptr;
  const std::vector<DiffEntry>* entries = nullptr;
  // The labels of the device's pictures that loaded, in any order; none
  // while they are loading (the sheet then has no picture yet).
  std::optional<std::vector<std::string>> pictures;
  std::string aircraft;             // the aircraft's display name
  std::optional<std::string> seat;  // given only for several seats
  std::string date;                 // already written for the user
};

// The sheet of `input`. Only the layout's own controls take part: a
// binding of a control the layout lacks (a profile made for another device)
// is neither counted nor listed. REQUIRES: layout and entries set.
PrintSheet BuildPrintSheet(const PrintSheetInput& input);

}  // namespace stickwise
