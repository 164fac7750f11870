#include "cadlink/HandOff.h"

#include "cadlink/Busy.h"
#include "cadlink/Channel.h"
#include "text/Literals.h"

namespace kv {
namespace {

constexpr std::string_view kBlue = "0,0,255", kNavy = "0,0,128", kGreen = "0,255,0";

}  // namespace

std::array<LayerRow, 5> LayerTable(const ConversionOptions& opt) {
  return {{
      {opt.DrawPoints, opt.PointLayer, kBlue},
      {opt.DrawPointNames, opt.NameLayer, kNavy},
      {opt.DrawParcelLines, opt.ParcelLayer, kGreen},
      {opt.DrawLotNumbers, opt.LotLayer, kGreen},
      {opt.DrawZ, opt.ZLayer, kGreen},
  }};
}

std::string LayerListingCommand() { return "\x03-LAYER ? *\r\r"; }

std::string NewLayerCommand(std::string_view name, std::string_view colour) {
  std::string c = "\x03-LAYER N ";
  c += name;
  c += "\rC\rT\r";
  c += colour;
  c += '\r';
  c += name;
  c += "\r\r";
  return c;
}

std::string FileDialogsCommand(bool on) { return on ? "\x03_filedia 1\n" : "\x03_filedia 0\n"; }

std::string InsertionCommand(std::string_view path) {
  std::string c = "\x03-INSERT\r\"";
  c += path;
  c += "\"\rS 1\rR 0\rB 0,0\r0,0\r";
  return c;
}

std::string ZoomCommand() { return "\x03_zoom _e\r"; }

void CreateLayers(CadLink& link, const ConversionOptions& opt) {
  // Only the CAD's answer to this listing counts: an older listing further up
  // in the history may name layers that are gone since.
  std::string listing = SendCommandAndReadHistory(link, LayerListingCommand());
  for (const LayerRow& row : LayerTable(opt)) {
    // An empty name would answer the CAD's prompt for a name with nothing and
    // give the row's colour to layer 0.
    if (!row.on || row.name.empty()) continue;
    // Only the whole quoted name counts: "FTEN" is not found in "FTEN2".
    if (listing.find("\"" + row.name + "\"") != std::string::npos) continue;
    SendCommand(link, NewLayerCommand(row.name, row.colour));
  }
}

HandOffOutcome HandOffDrawing(CadLink& link, const ConversionOptions& opt, const std::string& path,
                              const ShowCadMessage& show) {
  CadBusyScope busy(link);
  if (!busy.Entered()) return HandOffOutcome::Busy;
  if (!BringCadToFront(link)) return HandOffOutcome::NoCad;
  if (ReadInputLine(link).empty()) {
    show(std::string(lit::kCadNotRecognised));
    return HandOffOutcome::NotRecognised;
  }
  // No command string is ever cut: when one would not fit the channel,
  // nothing at all is sent.
  bool unicode = link.win->IsUnicode(link.MainWindow);
  bool fits = FitsChannel(InsertionCommand(path), unicode);
  for (const LayerRow& row : LayerTable(opt)) {
    if (row.on) fits = fits && FitsChannel(NewLayerCommand(row.name, row.colour), unicode);
  }
  if (!fits) {
    show(std::string(lit::kCadTooLong));
    return HandOffOutcome::TooLong;
  }
  FindOutputPane(link);
  CreateLayers(link, opt);
  SendCommandAndWait(link, FileDialogsCommand(false));
  SendCommand(link, InsertionCommand(path));
  SendCommandAndWait(link, FileDialogsCommand(true));
  SendCommand(link, ZoomCommand());
  show(std::string(lit::kCadDone));
  return HandOffOutcome::Done;
}

}  // namespace kv
