// figgen: writes the figure files of the bundled examples from nothing but
// this program: a line drawing of the figure editor's kind (EXAMPLE.FIG
// with its label file EXAMPLE.VMX) and a small bitmap picture (PHOTO.BMP).
//
//   figgen DIR      writes DIR/EXAMPLE.FIG, DIR/EXAMPLE.VMX, DIR/PHOTO.BMP
//
// The element file is a list of 11-byte records (part, x1, y1, code, x2,
// y2, integers little-endian) with y growing upward in a 640 x 400 area;
// code 1 is a text label whose text is the next line of the label file,
// codes 3 to 10 are lines (solid, dotted, centre, dashed; thin and thick).
// After the texts the label file names the parts, one a line from part 0.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace {

struct Figure {
  std::string elements;
  std::vector<std::string> texts;

  void Record(int part, int x1, int y1, int code, int x2, int y2) {
    auto put16 = [this](int v) {
      elements += char(uint16_t(v) & 0xFF);
      elements += char(uint16_t(v) >> 8);
    };
    put16(part);
    put16(x1);
    put16(y1);
    elements += char(code);
    put16(x2);
    put16(y2);
  }
  // Line styles: 0 solid, 1 dotted, 2 centre, 3 dashed; thickness 1 or 3.
  void Line(int part, int x1, int y1, int x2, int y2, int style = 0, int thickness = 1) {
    Record(part, x1, y1, 3 + 2 * style + (thickness - 1) / 2, x2, y2);
  }
  void Text(int part, int x, int y, const std::string& text) {
    texts.push_back(text);
    Record(part, x, y, 1, int(texts.size()), 0);
  }
};

bool WriteFile(const std::string& path, const std::string& bytes) {
  std::FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) return false;
  const bool ok = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
  return std::fclose(f) == 0 && ok;
}

// A graph of y = sin x over one period with its axes, a grid and labels,
// inside the top 400 x 240 dots of the area (where a figure box of the
// default size shows it).
Figure SineFigure() {
  Figure f;
  const double kPi = 3.14159265358979323846;
  const int x0 = 40, x1 = 360, yAxis = 280, amp = 80;
  // Part 1: the axes, thick, with arrow strokes.
  f.Line(1, x0 - 10, yAxis, x1 + 20, yAxis, 0, 3);
  f.Line(1, x0, yAxis - amp - 20, x0, yAxis + amp + 25, 0, 3);
  f.Line(1, x1 + 20, yAxis, x1 + 10, yAxis + 5);
  f.Line(1, x1 + 20, yAxis, x1 + 10, yAxis - 5);
  f.Line(1, x0, yAxis + amp + 25, x0 - 5, yAxis + amp + 15);
  f.Line(1, x0, yAxis + amp + 25, x0 + 5, yAxis + amp + 15);
  // Part 2: the grid, dotted, and the levels of 1 and -1, dashed.
  for (int k = 1; k <= 4; ++k) {
    const int x = x0 + k * (x1 - x0) / 4;
    f.Line(2, x, yAxis - amp, x, yAxis + amp, 1);
  }
  f.Line(2, x0, yAxis + amp, x1, yAxis + amp, 3);
  f.Line(2, x0, yAxis - amp, x1, yAxis - amp, 3);
  // Part 3: the curve in 32 thick segments, and its centre line.
  int px = x0, py = yAxis;
  for (int i = 1; i <= 32; ++i) {
    const int x = x0 + i * (x1 - x0) / 32;
    const int y = yAxis + int(std::lround(amp * std::sin(2 * kPi * i / 32)));
    f.Line(3, px, py, x, y, 0, 3);
    px = x;
    py = y;
  }
  f.Line(3, x0 + (x1 - x0) / 4, yAxis + amp + 10, x0 + (x1 - x0) / 4, yAxis - amp - 10, 2);
  // Labels (formula lines): they take the label lines in order.
  f.Text(0, x1 + 24, yAxis + 12, "x");
  f.Text(0, x0 + 8, yAxis + amp + 34, "y");
  f.Text(0, x0 - 26, yAxis - 4, "O");
  f.Text(0, x0 + (x1 - x0) / 2 - 14, yAxis - 6, "$pi");
  f.Text(0, x1 - 10, yAxis - 6, "2*$pi");
  f.Text(3, x0 + (x1 - x0) / 4 + 16, yAxis + amp + 34, "y=sin(x)");
  f.Text(0, x0 - 30, yAxis + amp + 12, "1");
  return f;
}

std::string LabelFile(const Figure& f) {
  std::string bytes;
  for (const std::string& t : f.texts) bytes += t + "\r\n";
  // Part names, parts 0 to 3.
  for (const char* name : {"LABELS", "AXES", "GRID", "CURVE"}) bytes += std::string(name) + "\r\n";
  return bytes;
}

void Put16(std::string& s, uint32_t v) {
  s += char(v & 0xFF);
  s += char((v >> 8) & 0xFF);
}
void Put32(std::string& s, uint32_t v) {
  for (int i = 0; i < 4; ++i) s += char((v >> (8 * i)) & 0xFF);
}

// A 24-bit picture 200 x 120: a sky that darkens upward, a sun, and two
// ranges of hills.
std::string Photo() {
  const int w = 200, h = 120;
  const size_t rowLen = (size_t(w) * 3 + 3) / 4 * 4;
  std::string pixels;
  for (int r = h - 1; r >= 0; --r) {  // bottom row first
    std::string row(rowLen, '\0');
    for (int c = 0; c < w; ++c) {
      double grey = 90 + 150.0 * r / h;  // the sky
      const double sx = c - 140, sy = r - 45;
      if (sx * sx + sy * sy < 22 * 22) grey = 250;  // the sun
      const double far = 70 + 14 * std::sin(c / 17.0) + 8 * std::sin(c / 5.3);
      const double near = 92 + 10 * std::sin(c / 29.0 + 1.0) + 4 * std::sin(c / 7.1);
      if (r > far) grey = 140 - (r - far) * 0.8;
      if (r > near) grey = 40 + 30 * std::sin(c / 3.0) * std::sin(r / 4.0);
      const int g = grey < 0 ? 0 : grey > 255 ? 255 : int(grey);
      // Colours only to show that the picture's grey is made from them.
      row[size_t(3 * c)] = char(std::min(255, g + 20));  // blue
      row[size_t(3 * c + 1)] = char(g);                  // green
      row[size_t(3 * c + 2)] = char(std::max(0, g - 20));  // red
    }
    pixels += row;
  }
  std::string f = "BM";
  Put32(f, uint32_t(54 + pixels.size()));
  Put32(f, 0);
  Put32(f, 54);
  Put32(f, 40);
  Put32(f, uint32_t(w));
  Put32(f, uint32_t(h));
  Put16(f, 1);
  Put16(f, 24);
  Put32(f, 0);
  Put32(f, uint32_t(pixels.size()));
  Put32(f, 2835);
  Put32(f, 2835);
  Put32(f, 0);
  Put32(f, 0);
  return f + pixels;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: figgen DIR\n");
    return 2;
  }
  const std::string dir = argv[1];
  const Figure f = SineFigure();
  if (!WriteFile(dir + "/EXAMPLE.FIG", f.elements) || !WriteFile(dir + "/EXAMPLE.VMX", LabelFile(f)) ||
      !WriteFile(dir + "/PHOTO.BMP", Photo())) {
    std::fprintf(stderr, "figgen: cannot write into %s\n", dir.c_str());
    return 1;
  }
  return 0;
}
