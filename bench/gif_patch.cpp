// SPDX-License-Identifier: GPL-3.0-or-later
// Times the save's way of writing a transparent GIF, the block written in its place as the atomic save
// writes the file (made durable with fsync, renamed, the folder synced), on large GIF-shaped files beside
// `cp` of the same file followed by `sync` of the copy, and beside the same save without the block; the
// block written in place into a plain file beside `cp` (and the kernel's copy, a read/write loop); and
// the in-place patch of a saved file, which only the tests call now, with its peak memory, which does not
// grow with the file. Medians of kRuns runs. Prints the table in the form docs/benchmarks.md shows.
// Usage: bench_gif_patch [folder] (default /tmp); bench/gif_patch.sh builds and runs it.
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "base/atomic_file.h"
#include "base/byte_file.h"
#include "base/runtime_error.h"
#include "transparency/gif_transparency.h"

namespace {

using vitrello::ByteFile;

constexpr int kRuns = 5;
constexpr std::size_t kChunk = 64 * 1024;  // buffer of the file builder and of the copy loop

struct Measurement {
  double seconds = 0;
  long peakKib = 0;  // the child's ru_maxrss
  bool ok = false;
};

// Runs setup and then work in a child process, so that the peak memory of each measurement is its own;
// the child times the work alone and reports it through a pipe.
Measurement MeasureInChild(const std::function<void()>& work, const std::function<void()>& setup = {}) {
  int fds[2];
  if (::pipe(fds) != 0) return {};
  std::fflush(stdout);
  pid_t child = ::fork();
  if (child < 0) return {};
  if (child == 0) {
    ::close(fds[0]);
    double seconds = -1;
    try {
      if (setup) setup();
      auto start = std::chrono::steady_clock::now();
      work();
      seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    } catch (const std::exception& error) {
      std::fprintf(stderr, "error: %s\n", error.what());
    }
    ssize_t written = ::write(fds[1], &seconds, sizeof seconds);
    ::_exit(written == sizeof seconds && seconds >= 0 ? 0 : 1);
  }
  ::close(fds[1]);
  Measurement result;
  ssize_t got = ::read(fds[0], &result.seconds, sizeof result.seconds);
  ::close(fds[0]);
  int status = 0;
  rusage usage{};
  ::wait4(child, &status, 0, &usage);
  result.peakKib = usage.ru_maxrss;
  result.ok = got == sizeof result.seconds && WIFEXITED(status) && WEXITSTATUS(status) == 0;
  return result;
}

// A file as the imaging component writes a GIF 87a: header, 256-entry table, 0x2C at 781, filler
// standing for the image data, the trailer last.
void BuildGifShapedFile(const std::string& path, std::uint64_t length) {
  std::FILE* out = std::fopen(path.c_str(), "wb");
  if (!out) vitrello::Raise(vitrello::kErrPathFileAccess, "cannot create " + path);
  std::vector<std::uint8_t> chunk(kChunk);
  std::uint64_t done = 0;
  while (done < length) {
    std::size_t count = static_cast<std::size_t>(std::min<std::uint64_t>(kChunk, length - done));
    for (std::size_t i = 0; i < count; ++i) {
      std::uint64_t at = done + i;
      chunk[i] = static_cast<std::uint8_t>(at * 7 + at / 251);
      if (at < 6) chunk[i] = static_cast<std::uint8_t>("GIF87a"[at]);
      if (at == 10) chunk[i] = 0xF7;
      if (at == vitrello::kFirstBlockOffset) chunk[i] = 0x2C;
      if (at == length - 1) chunk[i] = 0x3B;
    }
    std::fwrite(chunk.data(), 1, count, out);
    done += count;
  }
  if (std::fclose(out) != 0) vitrello::Raise(vitrello::kErrDeviceIo, "cannot write " + path);
}

void CopyWithLoop(const std::string& from, const std::string& to) {
  std::FILE* in = std::fopen(from.c_str(), "rb");
  std::FILE* out = std::fopen(to.c_str(), "wb");
  if (!in || !out) vitrello::Raise(vitrello::kErrPathFileAccess, "cannot copy " + from);
  std::vector<char> buffer(kChunk);
  std::size_t n = 0;
  while ((n = std::fread(buffer.data(), 1, buffer.size(), in)) > 0) std::fwrite(buffer.data(), 1, n, out);
  std::fclose(in);
  if (std::fclose(out) != 0) vitrello::Raise(vitrello::kErrDeviceIo, "cannot write " + to);
}

const vitrello::GifPatchInput kInput{.imageWidth = 4000, .imageHeight = 3000, .transpIndex = 12,
                                     .sourceAspect = 0, .backgroundChosen = true};

void Patch(const std::string& path) {
  std::uint8_t sourcePacked = 0xF7;
  vitrello::PatchSavedGif(path, kInput, sourcePacked);
}

// The save's write of an encoded GIF held in memory: whole or not at all, made durable, with the block
// written in place or, for comparison, without it.
void SaveAtomically(const std::string& path, const std::vector<std::uint8_t>& encoded, bool withBlock) {
  vitrello::WriteFileAtomically(path, [&](ByteFile& file) {
    std::uint8_t sourcePacked = 0xF7;
    if (withBlock) {
      vitrello::WritePatchedGif(file, encoded, kInput, sourcePacked);
    } else {
      file.WriteAt(0, encoded);
    }
  });
}

// The same write into a plain new file, neither atomic nor durable: what writing the bytes costs.
void WritePlainly(const std::string& path, const std::vector<std::uint8_t>& encoded) {
  std::filesystem::remove(path);
  std::FILE* created = std::fopen(path.c_str(), "wb");
  if (!created) vitrello::Raise(vitrello::kErrPathFileAccess, "cannot create " + path);
  std::fclose(created);
  ByteFile file(path, ByteFile::Mode::kReadWrite);
  std::uint8_t sourcePacked = 0xF7;
  vitrello::WritePatchedGif(file, encoded, kInput, sourcePacked);
  file.Close();
}

void RunOrThrow(const std::string& command) {
  if (std::system(command.c_str()) != 0) vitrello::Raise(vitrello::kErrDeviceIo, "failed: " + command);
}

// Checks the patched file's length, block, shifted separator, shifted trailer and fill.
bool LooksPatched(const std::string& path, std::uint64_t originalLength) {
  std::uint64_t fill = 8 - (originalLength - vitrello::kFirstBlockOffset) % 8;
  ByteFile file(path, ByteFile::Mode::kRead);
  std::array<std::uint8_t, 6> signature{};
  file.ReadAt(0, signature);
  return file.Length() == originalLength + fill + 8 &&
         std::string(signature.begin(), signature.end()) == "GIF89a" && file.ReadByteAt(781) == 0x21 &&
         file.ReadByteAt(784) == 0x01 && file.ReadByteAt(787) == 12 && file.ReadByteAt(789) == 0x2C &&
         file.ReadByteAt(originalLength + 7) == 0x3B && file.ReadByteAt(originalLength + 8) == 0x20;
}

// The run of median time, failed when any run failed, with the largest peak of them all.
Measurement Median(std::vector<Measurement> runs) {
  auto faster = [](const Measurement& a, const Measurement& b) { return a.seconds < b.seconds; };
  std::sort(runs.begin(), runs.end(), faster);
  Measurement result = runs[(runs.size() - 1) / 2];
  for (const Measurement& run : runs) {
    result.ok = result.ok && run.ok;
    result.peakKib = std::max(result.peakKib, run.peakKib);
  }
  return result;
}

std::string Seconds(const Measurement& m) {
  if (!m.ok) return "failed";
  char text[32];
  std::snprintf(text, sizeof text, "%.4f s", m.seconds);
  return text;
}

std::string Ratio(const Measurement& a, const Measurement& b) {
  if (!a.ok || !b.ok || b.seconds <= 0) return "";
  char text[32];
  std::snprintf(text, sizeof text, "%.2f", a.seconds / b.seconds);
  return text;
}

bool BenchOneSize(const std::filesystem::path& folder, const char* label, std::uint64_t length) {
  const std::string gif = (folder / "bench_gif_patch.gif").string();
  const std::string copy = (folder / "bench_gif_patch_copy.gif").string();
  const std::string saved = (folder / "bench_gif_patch_saved.gif").string();
  std::vector<Measurement> patch, copyFile, copyLoop, cp, cpSync, save, saveWithBlock, plainWrite;
  bool patched = true;
  std::vector<std::uint8_t> encoded;
  auto readEncoded = [&] { encoded = vitrello::ReadWholeFile(gif, length); };
  for (int run = 0; run < kRuns; ++run) {
    if (!MeasureInChild([&] { BuildGifShapedFile(gif, length); }).ok) return false;
    cp.push_back(MeasureInChild([&] { RunOrThrow("cp " + gif + " " + copy); }));
    cpSync.push_back(MeasureInChild([&] { RunOrThrow("cp " + gif + " " + copy + " && sync " + copy); }));
    copyFile.push_back(MeasureInChild([&] {
      std::filesystem::copy_file(gif, copy, std::filesystem::copy_options::overwrite_existing);
    }));
    copyLoop.push_back(MeasureInChild([&] { CopyWithLoop(gif, copy); }));
    save.push_back(MeasureInChild([&] { SaveAtomically(saved, encoded, false); }, readEncoded));
    saveWithBlock.push_back(MeasureInChild([&] { SaveAtomically(saved, encoded, true); }, readEncoded));
    plainWrite.push_back(MeasureInChild([&] { WritePlainly(saved, encoded); }, readEncoded));
    patch.push_back(MeasureInChild([&] { Patch(gif); }));
    patched = patched && LooksPatched(gif, length) && LooksPatched(saved, length);
  }
  const Measurement savedWithBlock = Median(saveWithBlock), copiedAndSynced = Median(cpSync);
  const Measurement plain = Median(plainWrite), copied = Median(cp), patchedInPlace = Median(patch);
  std::printf("| %s | %s | %s | %s | %s | %s | %s | %s | %s / %s | %s | %ld KiB |\n", label,
              Seconds(savedWithBlock).c_str(), Seconds(copiedAndSynced).c_str(),
              Ratio(savedWithBlock, copiedAndSynced).c_str(), Seconds(Median(save)).c_str(), Seconds(plain).c_str(),
              Seconds(copied).c_str(), Ratio(plain, copied).c_str(), Seconds(Median(copyFile)).c_str(),
              Seconds(Median(copyLoop)).c_str(), Seconds(patchedInPlace).c_str(), patchedInPlace.peakKib);
  std::filesystem::remove(gif);
  std::filesystem::remove(copy);
  std::filesystem::remove(saved);
  if (!patched) std::printf("%-6s the patched file is not as expected\n", label);
  return patched;
}

}  // namespace

int main(int argc, char** argv) {
  const std::filesystem::path folder = argc > 1 ? argv[1] : "/tmp";
  std::printf("Medians of %d runs, files warm in the page cache; the saves hold the encoded file in memory (its\n"
              "bytes count in their peak) and make it durable as the program's saves do (fsync, rename, the\n"
              "folder's fsync); peak memory per child process, an empty one taking %ld KiB.\n\n",
              kRuns, MeasureInChild([] {}).peakKib);
  std::printf("| File | Save, block in place (atomic, durable) | cp, then sync | Save / cp and sync | Save without the "
              "block | Block in place, plain file | cp | Plain file / cp | Kernel copy / 64 KiB loop | "
              "PatchSavedGif in place (tests only) | Patch's peak memory |\n");
  std::printf("|---|---:|---:|---:|---:|---:|---:|---:|---:|---:|---:|\n");
  bool ok = BenchOneSize(folder, "5 MB", 5'000'000) && BenchOneSize(folder, "50 MB", 50'000'000);
  return ok ? 0 : 1;
}
