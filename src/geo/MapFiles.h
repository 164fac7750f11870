// The files for maps as an output of a run: <name>.geojson (every point and
// block in latitude and longitude, with the parcels' areas and arcs, UTF-8)
// and <name>面積.csv (each block's area, code page 932, CR LF), written under
// working names and renamed into place when the run commits.
#pragma once
#include <memory>
#include <string>

#include "options/ConversionOptions.h"
#include "output/Output.h"

namespace kv {

// "<name>.geojson" and "<name>面積.csv" for the drawing `outputName`.
std::string GeoJsonName(const std::string& outputName);
std::string AreaCsvName(const std::string& outputName);

// Why the options cannot make their map files (a GeoJSON file without its
// zone), for the user; empty when they can.
std::string MapOptionsProblem(const ConversionOptions& options);

// The output of the files the options ask for (WriteGeoJson, WriteAreaCsv);
// null when they ask for none.
std::unique_ptr<RunOutput> MakeMapOutput(const ConversionOptions& options);

}  // namespace kv
