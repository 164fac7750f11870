// Handing a finished drawing to the running CAD: the layer table with its
// colours, every command string of the hand-off, and their order.
#pragma once
#include <array>
#include <functional>
#include <string>
#include <string_view>

#include "cadlink/Discovery.h"
#include "options/ConversionOptions.h"

namespace kv {

enum class HandOffOutcome {
  NoCad,          // no CAD runs: nothing shown, nothing sent
  NotRecognised,  // the CAD's input pane shows nothing: the user reads the DXF by hand
  TooLong,        // a command string would not fit the channel: nothing sent, the user reads the DXF by hand
  Busy,           // a pick or another hand-off is waiting for the CAD: nothing done
  Done,
};

// One row of the layer table: the switch, the layer name, the colour as
// "red,green,blue".
struct LayerRow {
  bool on = false;
  std::string name;
  std::string_view colour;
};
// Points, point names, parcel lines, lot numbers, heights, in this order.
std::array<LayerRow, 5> LayerTable(const ConversionOptions& opt);

// The command strings, byte for byte.
std::string LayerListingCommand();                                           // ^C-LAYER ? *CR CR
std::string NewLayerCommand(std::string_view name, std::string_view colour);  // ^C-LAYER N name CR C CR T CR colour CR name CR CR
std::string FileDialogsCommand(bool on);                                     // ^C_filedia 0|1 LF
std::string InsertionCommand(std::string_view path);                         // ^C-INSERT CR "path" CR S 1 CR R 0 CR B 0,0 CR 0,0 CR
std::string ZoomCommand();                                                   // ^C_zoom _e CR

// Lists the CAD's layers and creates those of the switched-on rows with a
// name whose quoted name the listing lacks, with their colours. The listing
// is what the CAD wrote into its history in answer, waited for; older
// history does not count.
void CreateLayers(CadLink& link, const ConversionOptions& opt);

// Shows a message to the user (a message box with an OK button).
using ShowCadMessage = std::function<void(const std::string& cp932Text)>;

// Hands the drawing at `path` (the run's output name) to the running CAD:
// layers, file dialogs off, insertion at the origin, file dialogs on, zoom to
// the extents. Shows its own message for NotRecognised, TooLong and Done.
HandOffOutcome HandOffDrawing(CadLink& link, const ConversionOptions& opt, const std::string& path,
                              const ShowCadMessage& show);

}  // namespace kv
