// Faults injected into runs of the built programs: a store that disappears mid-run,
// kills at any moment, and inputs built to exhaust time or memory.

#include <signal.h>
#include <sys/stat.h>

#include <fstream>
#include <iostream>

#include "tests/rotator_e2e_fixture.h"

// AddressSanitizer keeps freed memory aside for a while, so memory is measured only in
// builds without it.
#if defined(__SANITIZE_ADDRESS__)
#define PLUMO_MEMORY_MEASURED 0
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define PLUMO_MEMORY_MEASURED 0
#endif
#endif
#ifndef PLUMO_MEMORY_MEASURED
#define PLUMO_MEMORY_MEASURED 1
#endif

namespace plumo {
namespace {

namespace fs = std::filesystem;

// Writes `repeat` copies of `unit` after `head`, without holding them in memory.
void WriteRepeated(const std::string& path, const std::string& head, const std::string& unit,
                   int64_t repeat, const std::string& tail = "") {
  std::ofstream out(path, std::ios::binary);
  out << head;
  std::string block;
  for (int i = 0; i < 4096 && i < repeat; ++i) block += unit;
  int64_t per_block = std::min<int64_t>(4096, repeat);
  for (int64_t done = 0; done < repeat; done += per_block) {
    out.write(block.data(),
              static_cast<std::streamsize>(unit.size() * std::min(per_block, repeat - done)));
  }
  out << tail;
}

class FaultInjection : public RotatorEndToEnd {
 protected:
  ProgramRun RunIn(const std::string& program) {
    RunOptions options = UserRunIn(dir.path().string());
    options.measure_memory = true;
    return RunProgram(program, options);
  }
  // Peak memory of a run on the small example store, to compare large runs with.
  long BaselineMemory() {
    ScratchDirectory small;
    small.Write("Plumo.ini", "[Files]\r\nMailClient=true\r\nSigFile=sig.txt\r\n" + kHeaderAndBody);
    RunOptions options;
    options.working_directory = small.path().string();
    options.measure_memory = true;
    ProgramRun run = RunProgram(PLUMO_EXE, options);
    EXPECT_EQ(run.exit_code, 0);
    EXPECT_GT(run.peak_memory_kib, 0) << "no /usr/bin/time to measure with";
    return run.peak_memory_kib;
  }
  // Memory must not grow with the input: a run stays within a few MiB of a small one.
  static void ExpectConstantMemory(const ProgramRun& run, long baseline) {
    if (PLUMO_MEMORY_MEASURED) {
      EXPECT_LT(run.peak_memory_kib, baseline + 4096);
    }
  }
};

TEST_F(FaultInjection, StoreRemovedBetweenThePassesIsReportedAtTheSecond) {
  // The first pass blocks on a FIFO as its target; the store goes away meanwhile.
  ASSERT_EQ(mkfifo((dir / "sig.fifo").c_str(), 0600), 0);
  WriteStore(Lines({"SigFile=sig.fifo", "Sig2File=sig2.txt", "Rev=1"}));
  std::string first_signature;
  RunOptions options = UserRunIn(dir.path().string());
  options.while_running = [&](long) {
    // Plumo.tmp's new file is created after the store is open for the first pass.
    ASSERT_TRUE(WaitForFileNamed(dir.path(), "Plumo.tmp.plumo-", 10));
    fs::remove(dir / "Plumo.ini");
    std::ifstream fifo(dir / "sig.fifo", std::ios::binary);
    first_signature.assign(std::istreambuf_iterator<char>(fifo), {});
  };
  ProgramRun run = RunProgram(PLUMO_EXE, options);
  EXPECT_TRUE(first_signature.ends_with(kHeader)) << first_signature;
  ExpectFailure(run, IoError(2));
  EXPECT_FALSE(dir.Exists("sig2.txt"));
  EXPECT_EQ(dir.Read("Plumo.tmp"), kHeader) << "the first pass finished";
}

TEST_F(FaultInjection, KilledConverterLeavesTheOldStoreOrTheNewOne) {
  const std::string old_store = Lines({"[Files]", "Sigs=1", "[Body]", ";", "the old one", ";"});
  WriteRepeated(dir / "Plumo.dat", Lines({"[Files]", "mutt", "sig.txt", "[Body]"}),
                Lines({"an entry of an ordinary length, with some words in it", ";"}), 300000);
  // The finished store, from a run to its end.
  ScratchDirectory reference;
  fs::copy_file(dir / "Plumo.dat", reference / "Plumo.dat");
  RunOptions options;
  options.working_directory = reference.path().string();
  auto started = std::chrono::steady_clock::now();
  ASSERT_EQ(RunProgram(PLUMO1_2_EXE, options).exit_code, 0);
  auto duration = std::chrono::steady_clock::now() - started;
  const std::string new_store = reference.Read("Plumo.ini");

  int killed = 0;
  int old_kept = 0;
  const int kPoints = 30;
  for (int point = 0; point < kPoints; ++point) {
    dir.Write("Plumo.ini", old_store);
    options.working_directory = dir.path().string();
    options.while_running = [&](long pid) {
      std::this_thread::sleep_for(duration * point / kPoints);
      killed += kill(static_cast<pid_t>(pid), SIGKILL) == 0;
    };
    RunProgram(PLUMO1_2_EXE, options);
    std::string store = dir.Read("Plumo.ini");
    ASSERT_TRUE(store == old_store || store == new_store)
        << "kill point " << point << ": a store of " << store.size() << " bytes";
    old_kept += store == old_store;
    for (const auto& entry : fs::directory_iterator(dir.path())) {
      if (entry.path().filename().string().starts_with("Plumo.ini.")) fs::remove(entry.path());
    }
  }
  EXPECT_GT(killed, kPoints / 2);
  std::cout << killed << " kills: " << old_kept << " left the old store, " << kPoints - old_kept
            << " the new one\n";
}

TEST_F(FaultInjection, HugeLineWithoutLineEndTakesConstantMemory) {
  const int64_t kSize = 200ll << 20;
  if (fs::space(dir.path()).available < 3 * kSize) {
    GTEST_SKIP() << "less than 600 MiB free in " << dir.path();
  }
  long baseline = BaselineMemory();
  WriteRepeated(dir / "Plumo.ini", "[Files]\r\nMailClient=true\r\nSigFile=sig.txt\r\n[Header]\r\n",
                "x", kSize);
  ProgramRun rotation = RunIn(PLUMO_EXE);
  EXPECT_EQ(rotation.exit_code, 1) << "the header block never closes, no [Body] follows";
  ExpectConstantMemory(rotation, baseline);
  EXPECT_FALSE(dir.Exists("sig.txt")) << "nothing is written from a store without [Body]";

  fs::remove(dir / "Plumo.ini");
  WriteRepeated(dir / "Plumo.dat", "[Body]\r\n", "y", kSize, "\r\n;\r\n");
  ProgramRun conversion = RunIn(PLUMO1_2_EXE);
  EXPECT_EQ(conversion.exit_code, 0);
  ExpectConstantMemory(conversion, baseline);
  EXPECT_EQ(dir.Read("Plumo.ini"),
            Lines({"[Body]", ";", std::string(120, 'y'), ";", "[Files]", "Sigs=1"}));
}

TEST_F(FaultInjection, HostileInputsEndInConstantMemory) {
  long baseline = BaselineMemory();
  const std::string files = "[Files]\r\nMailClient=true\r\nSigFile=sig.txt\r\n";
  const std::string store = "Plumo.ini";
  const std::string data = "Plumo.dat";
  struct Case {
    const char* name;
    const std::string& input;  // the file written; the other program's is removed
    const char* program;
    std::string head, unit;
    int64_t repeat;
    std::string tail;
    int exit_code;
  } cases[] = {
      {"store of NUL bytes", store, PLUMO_EXE, "", std::string(1, '\0'), 50 << 20, "", 1},
      {"NUL bytes after the keys", store, PLUMO_EXE, files, std::string(1, '\0'), 50 << 20, "", 1},
      {"a million header sections", store, PLUMO_EXE, files, Lines({"[Header]", "h", ";"}), 1000000,
       Lines({"[Body]", ";", "e", ";"}), 0},
      {"a million [Files] sections", store, PLUMO_EXE, "", files + Lines({"Sigs=1"}), 1000000,
       Lines({"[Body]", ";", "e", ";"}), 0},
      {"a million empty entries, Sigs missing", store, PLUMO_EXE, files + Lines({"[Body]", ";"}),
       Lines({";"}), 1000000, "", 0},
      {"LF line ends", store, PLUMO_EXE, files, "line\n", 5000000, "", 1},
      {"data file of NUL bytes", data, PLUMO1_2_EXE, "", std::string(1, '\0'), 50 << 20, "", 1},
      {"a million data header sections", data, PLUMO1_2_EXE, "", Lines({"[Header]", "h", ";"}),
       1000000, Lines({"[Body]", "e", ";"}), 0},
      {"comments only after [Body]", data, PLUMO1_2_EXE, "[Body]\r\n", Lines({"; comment"}),
       1000000, "", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove(dir / store);
    fs::remove(dir / data);
    WriteRepeated(dir / c.input, c.head, c.unit, c.repeat, c.tail);
    ProgramRun run = RunIn(c.program);
    EXPECT_EQ(run.exit_code, c.exit_code) << run.standard_error;
    ExpectConstantMemory(run, baseline);
  }
}

TEST_F(FaultInjection, EndOfTextByteAtEveryPosition) {
  const std::string store = "[Files]\r\nMailClient=true\r\nSigFile=sig.txt\r\n" + kHeaderAndBody;
  int succeeded = 0;
  for (size_t position = 0; position <= store.size(); ++position) {
    std::string cut = store;
    cut.insert(position, 1, '\x1A');
    dir.Write("Plumo.ini", cut);
    ProgramRun run = RunIn(PLUMO_EXE);
    ASSERT_TRUE(run.exit_code == 0 || run.exit_code == 1) << "at " << position;
    if (run.exit_code == 0) {
      ++succeeded;
      std::string signature = dir.Read("sig.txt");
      EXPECT_TRUE(signature.empty() || signature.ends_with("\r\n")) << "at " << position;
    } else {
      EXPECT_NE(run.standard_error.find("Plumo.ini has no [Body] section!"), std::string::npos)
          << "at " << position << ": " << run.standard_error;
    }
  }
  EXPECT_GT(succeeded, 0);
}

}  // namespace
}  // namespace plumo
