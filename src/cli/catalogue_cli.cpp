/*
 * Turns installation folders into a JSON listing: it scans all folders, builds one catalogue,
 * classifies the aircraft, then assembles and prints. Nothing reaches `out` until the whole object
 * is ready, so a folder that fails to scan leaves it empty. Once the scans are done no step
 * answers with an error code.
 */
#include "cli/catalogue_cli.h"

#include <map>
#include <utility>

#include "base/json.h"
#include "data/catalogue.h"
#include "data/derivation.h"

namespace stickwise {

int CatalogueCli(const std::vector<std::string>& folders, std::ostream& out,
                 std::ostream& err) {
  if (folders.empty()) {
    err << "stickwise: catalogue needs at least one installation folder\n";
    return 2;
  }
  std::vector<SourceFile> files;
  for (const std::string& folder : folders) {
    Result<std::vector<SourceFile>> scanned = ScanInstallation(folder, {});
    if (!scanned.ok()) {
      err << "stickwise: " << scanned.error() << "\n";
      return 2;
    }
    files.insert(files.end(), scanned->begin(), scanned->end());
  }
  const Catalogue catalogue = BuildCatalogue(files);
  const std::map<std::string, AircraftType> types =
      ClassifyAircraftTypes(catalogue.modules);

  Json modules = Json::array();
  for (const AircraftSummary& aircraft : ListAircraft(catalogue)) {
    Json seats = Json::array();
    std::vector<std::string> seat_ids;
    for (const SeatOption& seat : aircraft.seats) {
      seats.push_back(JsonOf(seat));
      seat_ids.push_back(seat.id);
    }
    // DefaultSeat chooses among plain ids, hence the separate seat_ids list; when it makes no
    // choice the field is null.
    const std::optional<std::string> default_seat =
        DefaultSeat(seat_ids, aircraft.id);
    Json module = Json::object();
    module["id"] = aircraft.id;
    module["displayName"] = aircraft.display_name;
    // at() throws for an id without a type, so this relies on ClassifyAircraftTypes covering the
    // aircraft that ListAircraft names.
    module["type"] = AircraftTypeName(types.at(aircraft.id));
    module["seats"] = std::move(seats);
    module["defaultSeat"] = default_seat ? Json(*default_seat) : Json(nullptr);
    modules.push_back(std::move(module));
  }
  Json result = Json::object();
  result["modules"] = std::move(modules);
  result["scanned"] = catalogue.scanned;
  result["matched"] = catalogue.matched;
  // A failed read leaves the numbers unknown; the listing is still useful.
  auto shared = CollectSharedCommandNumbers(catalogue.modules);
  result["sharedCommandNumbers"] =
      shared ? Json(shared->size()) : Json(nullptr);
  // Text from the scanned files may not be valid UTF-8; `replace` writes U+FFFD for bad bytes
  // where the default handler would throw.
  out << result.dump(2, ' ', false, Json::error_handler_t::replace) << "\n";
  return 0;
}

}  // namespace stickwise
