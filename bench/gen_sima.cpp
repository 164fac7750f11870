// gen_sima: writes a large SIMA file for benchmarks. N boundary points on a
// grid, closed parcels over the grid cells (every third with an arc side),
// and an open line every 100 parcels.
//   gen_sima POINTS OUT.sim [PARCELS]
// Parcels come in whole rows until there are PARCELS (by default a tenth of
// the points) or the grid is full: every other cell of every other row, so at
// most about a quarter of the points.
//   gen_sima --surveyor POINTS OUT.sim [PARCELS]
// A file like a surveyor's: points named 境界1, 境界2, ... with coordinates
// and heights to random millimetres, and PARCELS parcels (by default a
// quarter of the points) of four vertices over the cells of every other row
// of the grid, neighbours in a row sharing a side; every fifth side an arc.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>

namespace {

// Millimetres as metres with three decimals.
std::string Metres(long mm) {
  char text[32];
  std::snprintf(text, sizeof text, "%s%ld.%03ld", mm < 0 ? "-" : "", std::labs(mm) / 1000, std::labs(mm) % 1000);
  return text;
}

int Surveyor(long points, const char* path, long wanted) {
  const long kMax = 999999;
  if (points < 4 || points > kMax) return 1;
  std::FILE* f = std::fopen(path, "wb");
  if (!f) return 1;
  std::setvbuf(f, nullptr, _IOFBF, 1 << 20);
  long side = 1;
  while (side * side < points) ++side;
  std::mt19937 random(20261217);
  std::uniform_int_distribution<int> millimetres(0, 999);
  std::fprintf(f, "G00,01,\x8c\xbb\x8f\xea,\r\nA00,\r\n");  // 現場
  for (long i = 0; i < points; ++i) {
    const long row = i / side, col = i % side;
    const int mx = millimetres(random), my = millimetres(random), mz = millimetres(random);
    // 境界 and the number; X north, Y east, in metres with three decimals.
    const std::string x = Metres((-35000 + row * 10) * 1000 + mx), y = Metres((-12000 + col * 10) * 1000 + my);
    std::fprintf(f, "A01,%ld,\x8b\xab\x8a\x45%ld,%s,%s,%s\r\n", i + 1, i + 1, x.c_str(), y.c_str(),
                 Metres(10000 + (i % 20) * 1000 + mz).c_str());
  }
  std::fprintf(f, "A99,\r\n");
  long parcels = 0, sides = 0;
  // The side that ends at the next vertex is an arc every fifth side.
  auto nextSide = [&](const char* end) {
    if (++sides % 5 == 0) std::fprintf(f, "C01,0,%s\r\n", sides % 2 ? "25.000" : "-25.000");
    if (end) std::fprintf(f, "%s", end);
  };
  char vertex[64];
  for (long row = 0; row + 1 < side && parcels < wanted; row += 2) {
    for (long col = 0; col + 1 < side && parcels < wanted; ++col) {
      const long a = row * side + col + 1, b = a + 1, c = a + side + 1, d = a + side;
      if (c > points) continue;
      ++parcels;
      std::fprintf(f, "D00,%ld,%ld-%ld,1\r\n", parcels, row + 1, col + 1);
      std::fprintf(f, "B01,%ld,\x8b\xab\x8a\x45%ld\r\n", a, a);
      for (long v : {b, c, d}) {
        std::snprintf(vertex, sizeof vertex, "B01,%ld,\x8b\xab\x8a\x45%ld\r\n", v, v);
        nextSide(vertex);
      }
      nextSide(nullptr);  // the closing side, from the last vertex back to the first
      std::fprintf(f, "D99\r\n");
    }
  }
  std::fclose(f);
  std::fprintf(stderr, "%ld points, %ld blocks\n", points, parcels);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if ((argc == 4 || argc == 5) && std::strcmp(argv[1], "--surveyor") == 0) {
    const long points = std::atol(argv[2]);
    return Surveyor(points, argv[3], argc == 5 ? std::atol(argv[4]) : points / 4);
  }
  if (argc != 3 && argc != 4) {
    std::fprintf(stderr, "usage: gen_sima POINTS OUT.sim [PARCELS]\n       gen_sima --surveyor POINTS OUT.sim [PARCELS]\n");
    return 2;
  }
  long points = std::atol(argv[1]);
  if (points < 4) return 1;
  const long kMax = 999999;
  long usable = points < kMax ? points : kMax;
  long wanted = argc == 4 ? std::atol(argv[3]) : usable / 10;
  std::FILE* f = std::fopen(argv[2], "wb");
  if (!f || wanted < 0) return 1;
  std::setvbuf(f, nullptr, _IOFBF, 1 << 20);
  long side = 1;
  while (side * side < points) ++side;
  std::fprintf(f, "G00,01,bench,\r\nA00,\r\n");
  for (long i = 0; i < points; ++i) {
    long row = i / side, col = i % side;
    std::fprintf(f, "A01,%ld,P%ld,%.3f,%.3f,%.3f\r\n", i % kMax + 1, i, -35000.0 + row * 10.0 + (i % 7) * 0.001,
                 -12000.0 + col * 10.0 + (i % 11) * 0.001, 10.0 + (i % 100) * 0.01);
  }
  std::fprintf(f, "A99,\r\n");
  // Parcels over the cells of the first rows whose corners are all defined.
  long parcels = 0;
  for (long row = 0; (row + 1) * side + 1 < usable && parcels < wanted; row += 2) {
    for (long col = 0; col + 1 < side && (row + 1) * side + col + 1 < usable; col += 2) {
      long a = row * side + col + 1, b = a + 1, c = a + side + 1, d = a + side;
      ++parcels;
      bool line = parcels % 100 == 0;
      std::fprintf(f, "D00,%ld,%ld-%ld,%d\r\n", parcels, row, col, line ? 2 : 1);
      std::fprintf(f, "B01,%ld,P\r\nB01,%ld,P\r\n", a, b);
      if (parcels % 3 == 0) std::fprintf(f, "C01,0,%s\r\n", parcels % 2 ? "25.000" : "-25.000");
      std::fprintf(f, "B01,%ld,P\r\nB01,%ld,P\r\n", c, d);
      if (!line) std::fprintf(f, "B01,%ld,P\r\n", a);
      std::fprintf(f, "D99\r\n");
    }
  }
  std::fclose(f);
  std::fprintf(stderr, "%ld points, %ld blocks\n", points, parcels);
  return 0;
}
