// Writes the show and hide cues of the launcher as short WAV files into a folder: "Tink", a bright decaying
// ping, and "Pop", a low blip that falls in pitch. Linux has no system sounds of these names, so the bundle
// carries its own.
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <numbers>
#include <string>
#include <vector>

namespace {

constexpr int kRate = 44'100;

struct Cue {
  const char* name;
  double seconds;
  double startHz;
  double endHz;
  double decay;  // per second
};

std::vector<std::int16_t> samples(const Cue& cue) {
  const int count = static_cast<int>(cue.seconds * kRate);
  std::vector<std::int16_t> out(static_cast<std::size_t>(count));
  double phase = 0;
  for (int i = 0; i < count; ++i) {
    const double t = static_cast<double>(i) / kRate;
    const double hz = cue.startHz + (cue.endHz - cue.startHz) * t / cue.seconds;
    phase += 2 * std::numbers::pi * hz / kRate;
    // A 2 ms rise keeps the start free of a click.
    const double envelope = std::min(1.0, t / 0.002) * std::exp(-cue.decay * t);
    out[static_cast<std::size_t>(i)] = static_cast<std::int16_t>(std::lround(0.6 * 32767 * envelope * std::sin(phase)));
  }
  return out;
}

void put(std::ofstream& out, std::uint32_t value, int bytes) {
  for (int i = 0; i < bytes; ++i) out.put(static_cast<char>((value >> (8 * i)) & 0xff));
}

bool write(const std::filesystem::path& file, const std::vector<std::int16_t>& pcm) {
  std::ofstream out(file, std::ios::binary | std::ios::trunc);
  const auto data = static_cast<std::uint32_t>(pcm.size() * 2);
  out << "RIFF";
  put(out, 36 + data, 4);
  out << "WAVEfmt ";
  put(out, 16, 4);
  put(out, 1, 2);  // PCM
  put(out, 1, 2);  // mono
  put(out, kRate, 4);
  put(out, kRate * 2, 4);
  put(out, 2, 2);
  put(out, 16, 2);
  out << "data";
  put(out, data, 4);
  for (const std::int16_t s : pcm) put(out, static_cast<std::uint16_t>(s), 2);
  return static_cast<bool>(out);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: make_cue_sounds <folder>\n");
    return 2;
  }
  const std::filesystem::path folder = argv[1];
  std::error_code error;
  std::filesystem::create_directories(folder, error);
  const Cue cues[] = {{"Tink", 0.12, 2'600, 2'500, 38}, {"Pop", 0.09, 520, 180, 45}};
  for (const Cue& cue : cues) {
    if (!write(folder / (std::string(cue.name) + ".wav"), samples(cue))) {
      std::fprintf(stderr, "cannot write %s\n", cue.name);
      return 1;
    }
  }
  return 0;
}
