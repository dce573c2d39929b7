// Resolving every design of one folder by a name spelled in another case, with
// the run's folder listings (each folder read once) and without them (the
// folder read for every lookup), for folders of a few thousand designs.
#include <benchmark/benchmark.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/files.h"

namespace {

// A folder of `count` empty designs named in upper case, made once per count
// and removed at the end of the run.
class DesignFolder {
 public:
  explicit DesignFolder(int count) {
    char pattern[] = "/tmp/ladder-lookup-bench-XXXXXX";
    if (!::mkdtemp(pattern)) return;
    host_ = pattern;
    char name[32];
    for (int i = 0; i < count; ++i) {
      std::snprintf(name, sizeof name, "DESIGN%05d.FSC", i);
      const std::string file = host_ + "/" + name;
      if (std::FILE* out = std::fopen(file.c_str(), "wb")) std::fclose(out);
      std::snprintf(name, sizeof name, "design%05d.fsc", i);
      lookups_.push_back(platform::fromHostPath(host_) + "\\" + name);
    }
  }
  ~DesignFolder() {
    if (host_.empty()) return;
    const std::string command = "rm -rf '" + host_ + "'";
    if (std::system(command.c_str()) != 0) std::fprintf(stderr, "could not remove %s\n", host_.c_str());
  }
  DesignFolder(const DesignFolder&) = delete;
  DesignFolder& operator=(const DesignFolder&) = delete;

  bool ready() const { return !host_.empty(); }
  // Every design's program path, in lower case.
  const std::vector<std::string>& lookups() const { return lookups_; }

 private:
  std::string host_;
  std::vector<std::string> lookups_;
};

const DesignFolder& folderOf(int count) {
  static std::map<int, std::unique_ptr<DesignFolder>> folders;
  auto& folder = folders[count];
  if (!folder) folder = std::make_unique<DesignFolder>(count);
  return *folder;
}

// One run: fresh listings, every design resolved once.
void BM_ResolveEveryDesignWithListings(benchmark::State& state) {
  const DesignFolder& folder = folderOf(static_cast<int>(state.range(0)));
  if (!folder.ready()) {
    state.SkipWithError("cannot make the folder");
    return;
  }
  for (auto _ : state) {
    platform::FolderListings listings;
    for (const std::string& path : folder.lookups()) benchmark::DoNotOptimize(platform::toHostPath(path, &listings));
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_ResolveEveryDesignWithListings)->Arg(2500)->Arg(20000)->Unit(benchmark::kMillisecond);

// The same without listings, where the time grows with the square of the
// count: small folders only.
void BM_ResolveEveryDesignWithoutListings(benchmark::State& state) {
  const DesignFolder& folder = folderOf(static_cast<int>(state.range(0)));
  if (!folder.ready()) {
    state.SkipWithError("cannot make the folder");
    return;
  }
  for (auto _ : state) {
    for (const std::string& path : folder.lookups()) benchmark::DoNotOptimize(platform::toHostPath(path));
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_ResolveEveryDesignWithoutListings)->Arg(500)->Arg(2500)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
