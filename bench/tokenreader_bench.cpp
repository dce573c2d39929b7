// Throughput of the token reader over a few megabytes of frame-language text,
// next to plain memchr scans of the same bytes in memory and from the file.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "platform/files.h"
#include "platform/sjis.h"
#include "text/tokenreader.h"

namespace {

// Frame-language text as the motion files carry it: keywords, comments,
// quoted names with two-byte characters, key lists and parameter triples.
std::string generateText(std::size_t size) {
  std::string text;
  text.reserve(size + 256);
  const std::string name = platform::sjis("ロボット一号");
  char line[256];
  for (int object = 0; text.size() < size; ++object) {
    std::snprintf(line, sizeof line, "(: Motion block %d :)\r\nMotion: \"%s %d.FSC\"\r\nFrame: 0 %d\r\n", object,
                  name.c_str(), object, 100 + object % 300);
    text += line;
    text += "Position:\r\n";
    for (int key = 0; key < 20; ++key) {
      std::snprintf(line, sizeof line, "\t%3d %7.3f %d %.2f\r\n", key * 5, key * 12.5, key % 2, 0.5 + key * 0.01);
      text += line;
    }
    text += "Parameter:\r\n";
    for (int key = 0; key < 10; ++key) {
      std::snprintf(line, sizeof line, "\t\t%3d ( 1 3 ( %4d %4d %4d ) (    0   45    0 ) (   10    0  -90 ) ( 0 0 0 ) )\r\n",
                    key * 10, key, -key, 100 + key);
      text += line;
    }
  }
  return text;
}

// The text written once to a temporary file for the whole run.
class Fixture {
 public:
  Fixture() : text_(generateText(4 << 20)) {
    char pattern[] = "/tmp/ladder-bench-XXXXXX";
    if (!::mkdtemp(pattern)) return;
    folder_ = pattern;
    std::string host = folder_ + "/frames.frm";
    if (std::FILE* file = std::fopen(host.c_str(), "wb")) {
      std::fwrite(text_.data(), 1, text_.size(), file);
      std::fclose(file);
      path_ = platform::fromHostPath(host);
    }
  }
  ~Fixture() {
    if (!path_.empty()) platform::deleteFile(path_);
    if (!folder_.empty()) std::remove(folder_.c_str());
  }
  const std::string& text() const { return text_; }
  const std::string& path() const { return path_; }

 private:
  std::string text_;
  std::string folder_;  // host form
  std::string path_;    // program form
};

const Fixture& fixture() {
  static Fixture instance;
  return instance;
}

void BM_TokenReader(benchmark::State& state) {
  const Fixture& data = fixture();
  if (data.path().empty()) {
    state.SkipWithError("cannot write the temporary file");
    return;
  }
  char token[128];
  long tokens = 0;
  for (auto _ : state) {
    TokenReader reader(data.path());
    while (reader.nextToken(token, sizeof token) != 0) ++tokens;
    benchmark::DoNotOptimize(token);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * data.text().size());
  state.counters["tokens"] = benchmark::Counter(static_cast<double>(tokens), benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_TokenReader)->Unit(benchmark::kMillisecond);

// Line feeds counted with memchr over the text already in memory.
void BM_MemchrInMemory(benchmark::State& state) {
  const std::string& text = fixture().text();
  for (auto _ : state) {
    long lines = 0;
    const char* p = text.data();
    const char* end = p + text.size();
    while ((p = static_cast<const char*>(std::memchr(p, '\n', end - p))) != nullptr) {
      ++lines;
      ++p;
    }
    benchmark::DoNotOptimize(lines);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * fixture().text().size());
}
BENCHMARK(BM_MemchrInMemory)->Unit(benchmark::kMillisecond);

// The same count over the file read in blocks of the token reader's size, to
// separate the cost of reading from the cost of tokenizing.
void BM_MemchrFileBlocks(benchmark::State& state) {
  const Fixture& data = fixture();
  if (data.path().empty()) {
    state.SkipWithError("cannot write the temporary file");
    return;
  }
  char block[TokenReader::kBlockSize];
  for (auto _ : state) {
    platform::BinaryFile file(data.path());
    long lines = 0;
    std::size_t count;
    while ((count = file.read(block, sizeof block)) > 0) {
      const char* p = block;
      const char* end = block + count;
      while ((p = static_cast<const char*>(std::memchr(p, '\n', end - p))) != nullptr) {
        ++lines;
        ++p;
      }
    }
    benchmark::DoNotOptimize(lines);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * data.text().size());
}
BENCHMARK(BM_MemchrFileBlocks)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
