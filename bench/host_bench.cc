// plumo-thunderbird-host's answer time, from a request written to its standard input to
// the whole answer read from its standard output, on the 1 000- and the 100 000-entry
// benchmark stores; beside it, in the same run and taking turns, the host started for
// one request alone (as an add-on's sendNativeMessage starts it) and one run of
// plumo --print --store on the same store. The goal: under 0.1 s at 100 000 entries.
//
//   cmake --workflow --preset bench && build/bench/host_bench

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "bench/bench_entries.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

// With 20 turns in each of 5 rounds, every median rests on 100 samples per store size.
constexpr int kRounds = 5;
constexpr int kRunsPerRound = 20;

void WriteStore(const fs::path& path, int64_t entries) {
  std::ofstream out(path, std::ios::binary);
  out << "[Files]\r\nMailClient=true\r\nSigFile=sig.txt\r\nSig2File=sig2.txt\r\nSigs=" << entries
      << "\r\n \r\n[Header]\r\n-- \r\nA. Lovelace\r\n;\r\n\r\n[Body]\r\n;\r\n";
  plumo::WriteEntries(out, entries);
}

// Puts the length before the JSON as four bytes in the machine's own order, as native messaging
// expects: 7 bytes of JSON become an 11-byte frame.
std::string Frame(const std::string& json) {
  const auto length = static_cast<uint32_t>(json.size());
  std::string frame(reinterpret_cast<const char*>(&length), sizeof length);
  return frame + json;
}

// A pipe may hand over fewer bytes than asked for, so this reads on until `size` bytes are in. End
// of file or an error before that gives false; a size of 0 succeeds without reading.
bool ReadAll(int fd, char* data, size_t size) {
  while (size > 0) {
    const ssize_t got = read(fd, data, size);
    if (got <= 0) return false;
    data += got;
    size -= static_cast<size_t>(got);
  }
  return true;
}

// The host running, its standard input and output on pipes.
class RunningHost {
 public:
  RunningHost() {
    int in[2], out[2];
    if (pipe(in) != 0 || pipe(out) != 0) std::exit(1);
    pid_ = fork();
    if (pid_ == 0) {
      dup2(in[0], 0);
      dup2(out[1], 1);
      const int null_fd = open("/dev/null", O_WRONLY);
      dup2(null_fd, 2);
      // The child must not keep in[1]: holding a write end of its own standard input, it would
      // never see end of file there.
      for (int fd : {in[0], in[1], out[0], out[1], null_fd}) close(fd);
      const char* argv[] = {PLUMO_HOST_EXE, "plumo_thunderbird.json", "thunderbird@plumo.example",
                            nullptr};
      execv(argv[0], const_cast<char* const*>(argv));
      // _exit ends the child without running the exit handlers or flushing the stdio buffers it
      // copied from the benchmark.
      _exit(127);
    }
    // With the parent's copy of out[1] closed, a host that dies gives ReadAll an end of file
    // instead of leaving it blocked.
    close(in[0]);
    close(out[1]);
    to_host_ = in[1];
    from_host_ = out[0];
  }
  ~RunningHost() {
    // Closing the pipe comes before waitpid because end of file on its input is the only sign to
    // finish that the host gets here; waiting first could block forever.
    close(to_host_);
    close(from_host_);
    int status = 0;
    waitpid(pid_, &status, 0);
  }

  // The answer's JSON, or "" when the host gave none.
  std::string Ask(const std::string& frame) {
    if (write(to_host_, frame.data(), frame.size()) != static_cast<ssize_t>(frame.size()))
      return "";
    uint32_t length = 0;
    if (!ReadAll(from_host_, reinterpret_cast<char*>(&length), sizeof length)) return "";
    std::string answer(length, '\0');
    return ReadAll(from_host_, answer.data(), length) ? answer : "";
  }

 private:
  pid_t pid_ = -1;
  int to_host_ = -1;
  int from_host_ = -1;
};

// Runs `argv` in `directory`, its output and errors discarded; returns its exit status.
int RunQuietly(const fs::path& directory, const char* const* argv) {
  const pid_t pid = fork();
  if (pid == 0) {
    const int null_fd = open("/dev/null", O_WRONLY);
    if (chdir(directory.c_str()) != 0) _exit(126);
    dup2(null_fd, 1);
    dup2(null_fd, 2);
    execv(argv[0], const_cast<char* const*>(argv));
    _exit(127);
  }
  int status = 0;
  waitpid(pid, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

double Milliseconds(Clock::duration d) {
  return std::chrono::duration<double, std::milli>(d).count();
}

// Takes its own copy to sort and needs at least one value. For an even count it returns the upper
// of the two middle values: index 50 of 100.
double Median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}

// Times in milliseconds for one store size; the same index in all three vectors belongs to the
// same turn.
struct Figures {
  std::vector<double> answer, started, print;
};

// Takes the three measurements in turn, so that a slow spell of the machine falls on all of them
// alike. Each clock stops before its result is checked.
void Round(const fs::path& store, RunningHost& host, Figures* figures) {
  const std::string request =
      Frame("{\"store\":\"" + store.string() + "\",\"to\":[\"a@b.example\"]}");
  for (int i = 0; i < kRunsPerRound; ++i) {
    auto start = Clock::now();
    const std::string answer = host.Ask(request);
    figures->answer.push_back(Milliseconds(Clock::now() - start));
    // rfind from position 0 can match only at the start, so this is a prefix test; it also catches
    // the empty string Ask returns on failure.
    if (answer.rfind("{\"text\":", 0) != 0) {
      std::fprintf(stderr, "host_bench: the host answered %s\n", answer.c_str());
      std::exit(1);
    }

    start = Clock::now();
    {
      // The inner block ends the host's life before the clock is read, so the figure covers fork,
      // exec, the answer, and the host's exit and reaping.
      RunningHost once;
      once.Ask(request);
    }
    figures->started.push_back(Milliseconds(Clock::now() - start));

    // Named so that the string outlives the c_str() pointer in `print`, and built before the clock
    // starts.
    const std::string store_path = store.string();
    const char* print[] = {PLUMO_EXE, "--print", "--store", store_path.c_str(), nullptr};
    start = Clock::now();
    const int status = RunQuietly(store.parent_path(), print);
    figures->print.push_back(Milliseconds(Clock::now() - start));
    if (status != 0) {
      std::fprintf(stderr, "host_bench: plumo --print exited with %d\n", status);
      std::exit(1);
    }
  }
}

}  // namespace

int main() {
  const fs::path dir = fs::temp_directory_path() / ("plumo-host-bench-" + std::to_string(getpid()));
  const std::vector<int64_t> sizes = {1000, 100000};
  for (int64_t n : sizes) {
    fs::create_directories(dir / std::to_string(n));
    WriteStore(dir / std::to_string(n) / "Plumo.ini", n);
  }
  std::vector<Figures> figures(sizes.size());
  // One host serves both stores in all rounds. The constructor doesn't wait for it to load, so the
  // first answer may include some of its start; one sample in 100 hardly moves the median.
  RunningHost host;
  // Sizes alternate within each round, which spreads both stores' samples over the whole run.
  for (int round = 0; round < kRounds; ++round) {
    for (size_t i = 0; i < sizes.size(); ++i) {
      Round(dir / std::to_string(sizes[i]) / "Plumo.ini", host, &figures[i]);
    }
  }
  std::printf(
      "| entries | host answer, running (ms) | host started for one answer (ms) | "
      "plumo --print (ms) | answer / --print | goal: answer < 100 ms |\n");
  std::printf("|---|---|---|---|---|---|\n");
  for (size_t i = 0; i < sizes.size(); ++i) {
    // The ratio printed below compares medians: 2 ms against 4 ms gives 0.50. "met" needs both the
    // running host and the one started for a single answer to stay under 100 ms.
    const double answer = Median(figures[i].answer);
    const double print = Median(figures[i].print);
    std::printf("| %lld | %.2f | %.2f | %.2f | %.2f | %s |\n", static_cast<long long>(sizes[i]),
                answer, Median(figures[i].started), print, answer / print,
                answer < 100 && Median(figures[i].started) < 100 ? "met" : "missed");
  }
  fs::remove_all(dir);
  return 0;
}
