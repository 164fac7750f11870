// count_entities: the number of drawing entities in an ASCII DXF file, counted
// the same way for every writer the benchmark compares.
//   count_entities FILE.dxf
// Counts the entities of the ENTITIES section; the VERTEX and SEQEND records
// of a POLYLINE belong to it and are not counted. Group codes may carry
// blanks; lines may end in CR LF or LF.
#include <cstdio>
#include <fstream>
#include <string>

namespace {

void Chomp(std::string& line) {
  if (!line.empty() && line.back() == '\r') line.pop_back();
}

bool IsCodeZero(const std::string& line) {
  size_t i = line.find_first_not_of(' ');
  return i != std::string::npos && line.compare(i, std::string::npos, "0") == 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: count_entities FILE.dxf\n");
    return 2;
  }
  std::ifstream in(argv[1], std::ios::binary);
  if (!in) {
    std::fprintf(stderr, "count_entities: cannot open %s\n", argv[1]);
    return 1;
  }
  static char buffer[1 << 20];
  in.rdbuf()->pubsetbuf(buffer, sizeof buffer);
  std::string code, value;
  bool inEntities = false, sectionStarted = false, sawEntities = false;
  long long entities = 0;
  while (std::getline(in, code) && std::getline(in, value)) {
    Chomp(code);
    Chomp(value);
    if (sectionStarted) {  // the pair after "0 SECTION" names the section
      sectionStarted = false;
      inEntities = value == "ENTITIES";
      sawEntities = sawEntities || inEntities;
      continue;
    }
    if (!IsCodeZero(code)) continue;
    if (value == "SECTION") sectionStarted = true;
    else if (value == "ENDSEC") inEntities = false;
    else if (inEntities && value != "VERTEX" && value != "SEQEND") ++entities;
  }
  if (!sawEntities) {
    std::fprintf(stderr, "count_entities: %s has no ENTITIES section\n", argv[1]);
    return 1;
  }
  std::printf("%lld\n", entities);
  return 0;
}
