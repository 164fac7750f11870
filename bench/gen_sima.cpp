// gen_sima: writes a large SIMA file for benchmarks. N boundary points on a
// grid, closed parcels over the grid cells (every third with an arc side),
// and an open line every 100 parcels.
//   gen_sima POINTS OUT.sim [PARCELS]
// Parcels come in whole rows until there are PARCELS (by default a tenth of
// the points) or the grid is full: every other cell of every other row, so at
// most about a quarter of the points.
#include <cstdio>
#include <cstdlib>
#include <string>

int main(int argc, char** argv) {
  if (argc != 3 && argc != 4) {
    std::fprintf(stderr, "usage: gen_sima POINTS OUT.sim [PARCELS]\n");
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
